#pragma once
// A token filter that rewrites each term on its own through one function:
// the shape shared by lower-casing, normalizers and stemmers. The function
// is a plain pointer to code without state, so the filter is immutable and
// safe for concurrent use.

#include <memory>
#include <string>
#include <string_view>

#include "analysis/token/term_runes.h"
#include "analysis/token_filter.h"

namespace nimbo::analysis::token {

// Rewrites `term` in place (it may grow or shrink).
using TermRewrite = void (*)(std::string& term);

// Adapts a rewrite of code points to TermRewrite: decodes the term (invalid
// bytes become U+FFFD), rewrites, and encodes it back over its own bytes.
template <void (*Rewrite)(TermRunes&)>
void RewriteRunes(std::string& term) {
  TermRunes runes(term);
  Rewrite(runes);
  runes.WriteTo(term);
}

enum class KeywordPolicy {
  kIgnore,   // every token is rewritten
  kHonour,   // tokens with KeyWord set are left alone
};

class TermRewriteFilter final : public TokenFilter {
 public:
  TermRewriteFilter(TermRewrite rewrite, KeywordPolicy policy) : rewrite_(rewrite), policy_(policy) {}
  TokenStream Filter(TokenStream input) const override;

 private:
  TermRewrite rewrite_;
  KeywordPolicy policy_;
};

// Registers a token filter that needs no configuration under `name`.
void RegisterTermRewriter(std::string name, TermRewrite rewrite, KeywordPolicy policy);

}  // namespace nimbo::analysis::token
