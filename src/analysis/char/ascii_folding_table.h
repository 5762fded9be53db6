#pragma once
// The ASCII folding table: for each character that has an ASCII rendering,
// that rendering (one to four ASCII characters).
//
// The table is the union of two sources. Letters and punctuation whose
// rendering no decomposition gives (Æ, ß, Ø, Ł, typographic quotes and
// dashes, negative circled digits, small capitals, ...) are listed by hand.
// Everything else in the Latin, phonetic, punctuation, super- and
// subscript, enclosed alphanumeric, alphabetic presentation and full-width
// blocks is derived from Unicode's compatibility decomposition with the
// combining marks removed, whenever that leaves only ASCII (or hand-listed)
// characters other than spaces. Built once on first use, immutable after.

#include <string_view>

namespace nimbo::analysis::charfilter {

// The rendering of `c`, or an empty view when `c` has none (ASCII itself
// included). The view refers to the process-lifetime table.
std::string_view FoldToAscii(char32_t c);

}  // namespace nimbo::analysis::charfilter
