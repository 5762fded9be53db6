/*
 * Runs one stateless rewrite function over each term in place, skipping keyword tokens under
 * kHonour.
 */
#include "analysis/token/term_rewrite_filter.h"

#include "registry/components.h"

namespace nimbo::analysis::token {

TokenStream TermRewriteFilter::Filter(TokenStream input) const {
  for (Token& token : input) {
    if (policy_ == KeywordPolicy::kHonour && token.KeyWord) continue;
    rewrite_(token.Term);
  }
  return input;
}

void RegisterTermRewriter(std::string name, TermRewrite rewrite, KeywordPolicy policy) {
  // Built once at registration: every build returns this same instance and ignores its
  // configuration and cache.
  auto filter = std::make_shared<const TermRewriteFilter>(rewrite, policy);
  registry::Register<TokenFilter>(
      std::move(name),
      [filter](const boost::json::object&, registry::Cache&) -> Result<std::shared_ptr<const TokenFilter>> {
        return filter;
      });
}

}  // namespace nimbo::analysis::token
