/*
 * Replaces each non-ASCII character with its ASCII folding when the table has one, and otherwise
 * writes the decoded rune back out. ASCII bytes are copied through unchanged.
 */
#include "analysis/char/ascii_folding_filter.h"

#include "analysis/char/ascii_folding_table.h"
#include "analysis/runes.h"
#include "util/utf8.h"

namespace nimbo::analysis::charfilter {

std::string AsciiFoldingFilter::Filter(std::string input) const {
  // Plain ASCII (the common case) folds to itself.
  size_t pos = 0;
  while (pos < input.size() && static_cast<unsigned char>(input[pos]) < 0x80) ++pos;
  // An input that is all ASCII is handed back as it is, with no new allocation.
  if (pos == input.size()) return input;

  std::string out;
  out.reserve(input.size());
  out.append(input, 0, pos);
  const std::string_view text(input);
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      out.push_back(static_cast<char>(byte));
      ++pos;
      continue;
    }
    const DecodedRune rune = DecodeRune(text.substr(pos));
    const std::string_view folded = FoldToAscii(rune.rune);
    if (!folded.empty()) {
      out.append(folded);
    } else {
      // Writing the decoded rune, rather than the source bytes, means whatever DecodeRune yields
      // for an invalid sequence is what reaches the output.
      AppendRune(out, rune.rune);
    }
    pos += rune.length;
  }
  return out;
}

}  // namespace nimbo::analysis::charfilter
