/*
 * Builds the FST errors: only out-of-order carries a code; the address and key-count errors put
 * their numbers into the message.
 */
#include "weft/weft_errors.h"

#include <fmt/core.h>

namespace nimbo::weft {

Error ErrOutOfOrder() { return Error("values not inserted in lexicographic order", kCodeOutOfOrder); }


Error ErrInvalidAddress(uint64_t addr, uint64_t data_len) {
  return Error(fmt::format("invalid address {}/{}", addr, data_len));
}

Error ErrTooManyKeys(uint64_t len) {
  return Error(fmt::format("walk passed more than the {} keys the FST holds", len));
}

}  // namespace nimbo::weft
