#include "analysis/token/term_runes.h"

#include "analysis/runes.h"
#include "util/utf8.h"

namespace nimbo::analysis::token {

size_t RuneLength(std::string_view bytes) {
  if (static_cast<unsigned char>(bytes.front()) < 0x80) return 1;
  return DecodeRune(bytes).length;
}

size_t RuneCount(std::string_view bytes) {
  size_t count = 0;
  for (size_t i = 0; i < bytes.size(); i += RuneLength(bytes.substr(i))) ++count;
  return count;
}

size_t RunePrefixBytes(std::string_view bytes, size_t n) {
  size_t i = 0;
  for (; n > 0 && i < bytes.size(); --n) i += RuneLength(bytes.substr(i));
  return i;
}

void TermRunes::Assign(std::string_view term) {
  runes_.clear();
  while (!term.empty()) {
    const unsigned char lead = static_cast<unsigned char>(term.front());
    if (lead < 0x80) {
      runes_.push_back(lead);
      term.remove_prefix(1);
      continue;
    }
    const DecodedRune decoded = DecodeRune(term);
    runes_.push_back(decoded.valid ? decoded.rune : 0xFFFD);
    term.remove_prefix(decoded.length);
  }
}

void TermRunes::WriteTo(std::string& term) const { BuildTermFromRunesOptimistic(term, span()); }

}  // namespace nimbo::analysis::token
