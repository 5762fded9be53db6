#pragma once
// The ASCII folding table: for each character that has an ASCII rendering,
// that rendering (one to four ASCII characters).
//
// The entries are the published folding table, entry for entry, including
// those that look odd (U+01E7 folds to "G", U+A784 and U+A785 swap case):
// indexes built elsewhere hold terms folded by that table, and text folded
// here must meet them. scripts/gen-folding-table writes the entries from the
// published table; nothing else decides them. Every folded character is in the Basic
// Multilingual Plane. Immutable, safe for concurrent use.

#include <string_view>

namespace nimbo::analysis::charfilter {

// The rendering of `c`, or an empty view when `c` has none (ASCII itself
// included). The view refers to static storage.
std::string_view FoldToAscii(char32_t c);

}  // namespace nimbo::analysis::charfilter
