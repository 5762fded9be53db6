/*
 * Decodes addresses outside the states area: the empty one as a final state without transitions,
 * the none one as non-final; others fail.
 */
#include "weft/state.h"

#include "weft/weft_errors.h"

namespace nimbo::weft {

Status State::DecodeOutside() {
  single_ = false;
  final_output_ = 0;
  num_trans_ = 0;
  start_ = addr_;
  if (addr_ == kEmptyAddr || addr_ == kNoneAddr) {
    final_ = addr_ == kEmptyAddr;
    return {};
  }
  final_ = false;
  return Invalid();
}

Status State::Invalid() const { return Fail(ErrInvalidAddress(addr_, len_)); }

}  // namespace nimbo::weft
