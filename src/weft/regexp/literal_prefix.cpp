/*
 * Follows the first child of concatenations and UTF-8-encodes the literal found there if it is not
 * case-folded; anything else yields an empty string.
 */
#include "weft/regexp/literal_prefix.h"

#include "weft/utf8/utf8_sequences.h"

namespace nimbo::weft::regexp {

std::string LiteralPrefix(const Node& parsed) {
  const Node* node = &parsed;
  while (node->op == Op::kConcat) {
    if (node->sub.empty()) return "";
    node = node->sub.front().get();
  }
  if (node->op != Op::kLiteral || (node->flags & kFoldCase) != 0) return "";
  std::string prefix;
  for (const char32_t rune : node->runes) utf8::AppendRune(prefix, rune);
  return prefix;
}

}  // namespace nimbo::weft::regexp
