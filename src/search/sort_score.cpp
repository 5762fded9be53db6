/*
 * Writes a score key in its short string form, with a leading "-" when descending.
 */
#include "search/sort_score.h"

#include "util/json_writer.h"

namespace nimbo::search {

void SortScore::WriteJson(JsonWriter& w) const { w.String(Desc ? "-_score" : "_score"); }

}  // namespace nimbo::search
