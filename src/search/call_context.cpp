/*
 * The error a search returns when its caller requests a stop.
 */
#include "search/call_context.h"

namespace nimbo::search {

Error ErrSearchCancelled() { return Error("search cancelled"); }

}  // namespace nimbo::search
