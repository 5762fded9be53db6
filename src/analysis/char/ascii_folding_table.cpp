/*
 * Looks up a character's ASCII folding by binary search over a constant table. A compile-time
 * check proves the table is sorted strictly by character, with no duplicates.
 */
#include "analysis/char/ascii_folding_table.h"

#include <algorithm>
#include <iterator>

namespace nimbo::analysis::charfilter {
namespace {

struct Fold {
  char16_t c;
  char ascii[5];  // NUL-terminated, one to four characters
};

// Sorted by character.
constexpr Fold kFolds[] = {
#include "analysis/char/ascii_folding_entries.inc"
};

constexpr bool strictlyIncreasing() {
  return std::adjacent_find(std::begin(kFolds), std::end(kFolds),
                            [](const Fold& a, const Fold& b) { return a.c >= b.c; }) == std::end(kFolds);
}
static_assert(strictlyIncreasing(), "the lookup searches the folds by binary search");

}  // namespace

std::string_view FoldToAscii(char32_t c) {
  // Characters outside the table's range, including every code point above the largest char16_t
  // key, return empty before any search.
  if (c < std::begin(kFolds)->c || c > std::rbegin(kFolds)->c) return {};
  const Fold* it = std::lower_bound(std::begin(kFolds), std::end(kFolds), c,
                                    [](const Fold& f, char32_t v) { return f.c < v; });
  // lower_bound may land on a larger key when the character is absent; the range check above
  // ensures it never reaches the end.
  if (it->c != c) return {};
  return std::string_view(it->ascii);
}

}  // namespace nimbo::analysis::charfilter
