#pragma once
// A candidate excerpt of one stored text value.

#include <cstdint>
#include <span>
#include <string_view>

namespace nimbo::search {

// Borrows the text and the array positions from the stored document field
// it was cut from, which must outlive it.
struct Fragment {
  // The whole text of the field value.
  std::string_view Orig;
  // Of the field value inside the document's arrays.
  std::span<const uint64_t> ArrayPositions;
  // Byte offsets into Orig, end exclusive, always on character boundaries.
  uint64_t Start = 0;
  uint64_t End = 0;
  // Distinct query terms lying wholly inside.
  double Score = 0;

  // Either one starts inside the other; array positions are not compared.
  bool Overlaps(const Fragment& other) const {
    return (Start >= other.Start && Start < other.End) || (other.Start >= Start && other.Start < End);
  }
};

}  // namespace nimbo::search
