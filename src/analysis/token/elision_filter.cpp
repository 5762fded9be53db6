/*
 * Removes a leading article from each term in place. The first apostrophe whose preceding bytes
 * are a listed article marks the cut, and the term keeps only what follows that apostrophe.
 * Tokens' keyword flags are not consulted.
 */
#include "analysis/token/elision_filter.h"

#include "analysis/token/configured_token_map.h"
#include "analysis/token/term_runes.h"

namespace nimbo::analysis::token {

TokenStream ElisionFilter::Filter(TokenStream input) const {
  constexpr std::string_view kTypographic = "\u2019";
  for (Token& token : input) {
    const std::string_view term = token.Term;
    // Stepping by code point keeps i on character starts, so an apostrophe is matched only where a
    // character begins.
    for (size_t i = 0; i < term.size(); i += RuneLength(term.substr(i))) {
      size_t mark = 0;
      if (term[i] == '\'') mark = 1;
      else if (term.substr(i).starts_with(kTypographic)) mark = kTypographic.size();
      // Example, with "l" listed: in l'avion, i = 1 gives the prefix "l", and erase(0, 2) leaves
      // avion.
      if (mark == 0 || !articles_.Contains(term.substr(0, i))) continue;
      token.Term.erase(0, i + mark);
      // One article per term; `term` also points into the erased string and must not be read
      // again.
      break;
    }
  }
  return input;
}

Result<std::shared_ptr<const TokenFilter>> NewElisionFilter(const boost::json::object& config,
                                                            registry::Cache& cache) {
  NIMBO_ASSIGN_OR_RETURN(auto articles, ConfiguredTokenMap(config, "articles_token_map", "elision filter", cache));
  return std::make_shared<ElisionFilter>(*articles);
}

}  // namespace nimbo::analysis::token
