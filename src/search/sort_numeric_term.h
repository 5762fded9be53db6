#pragma once
// Telling numeric doc-value terms from text ones when computing sort
// values: a term is taken for a prefix-coded number only when both its
// shift byte and its length fit, so that text which merely starts with a
// byte in the shift range is not read as a number.

#include <optional>
#include <string_view>

#include "numeric/prefix_coded.h"

namespace nimbo::search {

// The shift of a well-formed prefix-coded term, or nullopt.
inline std::optional<unsigned> ValidPrefixCodedShift(std::string_view term) {
  if (term.empty()) return std::nullopt;
  const unsigned first = static_cast<unsigned char>(term[0]);
  if (first < numeric::kShiftStartInt64 || first > numeric::kShiftStartInt64 + 63) return std::nullopt;
  const unsigned shift = first - numeric::kShiftStartInt64;
  if (term.size() != (63 - shift) / 7 + 2) return std::nullopt;
  return shift;
}

inline bool IsFullPrecisionNumber(std::string_view term) { return ValidPrefixCodedShift(term) == 0u; }

}  // namespace nimbo::search
