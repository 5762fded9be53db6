#include "analysis/token/apostrophe.h"

#include <algorithm>

#include "analysis/token/term_rewrite_filter.h"

namespace nimbo::analysis::token {

void CutAtApostrophe(std::string& term) {
  // Neither byte pattern can start inside another UTF-8 sequence.
  const size_t ascii = term.find('\'');
  const size_t typographic = term.find("\u2019");
  term.resize(std::min({ascii, typographic, term.size()}));
}

void RegisterApostrophe() {
  RegisterTermRewriter(std::string(kApostropheName), CutAtApostrophe, KeywordPolicy::kIgnore);
}

}  // namespace nimbo::analysis::token
