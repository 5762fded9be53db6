#pragma once
// An engine's own identifier of a document. Callers only compare them:
// ordering is plain byte-wise (a string that is a prefix of another sorts
// first), which std::string already gives since its characters compare as
// unsigned bytes.

#include <string>
#include <string_view>

namespace nimbo::index {

using IndexInternalID = std::string;

// Negative, zero or positive as a sorts before, with or after b.
inline int Compare(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
inline bool Equals(std::string_view a, std::string_view b) { return a == b; }

}  // namespace nimbo::index
