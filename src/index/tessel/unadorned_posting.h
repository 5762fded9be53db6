#pragma once
// A posting that is only a document number: frequency 0, norm 0, no
// locations. What the iterators of optimised groups answer.

#include <cstdint>

#include "segment/posting.h"

namespace nimbo::tessel {

inline void SetUnadornedPosting(segment::Posting& posting, uint64_t number) {
  // Float bits 0 read back as a norm of 0; a field length of 0 would not.
  posting.Reset(number, 0, 0, segment::Posting::NormForm::kFloatBits);
}

}  // namespace nimbo::tessel
