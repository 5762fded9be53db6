/*
 * Estimates memory as each object's own size plus, per location, the field-name bytes and array
 * positions it views.
 */
#include "segment/posting.h"

namespace nimbo::segment {

uint64_t Location::Size() const {
  return sizeof(Location) + field_.size() + array_positions_.size() * sizeof(uint64_t);
}

uint64_t Posting::Size() const {
  uint64_t n = sizeof(Posting);
  for (const Location& l : locations_) n += l.Size();
  return n;
}

}  // namespace nimbo::segment
