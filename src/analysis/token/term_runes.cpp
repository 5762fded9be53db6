#include "analysis/token/term_runes.h"

#include "analysis/runes.h"
#include "util/utf8.h"

namespace nimbo::analysis::token {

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
