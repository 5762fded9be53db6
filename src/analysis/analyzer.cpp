/*
 * Runs text through the analyzer's pipeline. Each char filter, in order, rewrites an owned copy of
 * the input; the one tokenizer splits the result; then each token filter, in order, transforms the
 * whole token stream.
 */
#include "analysis/analyzer.h"

#include <string>
#include <utility>

#include "util/error.h"

namespace nimbo::analysis {

Analyzer::Analyzer(std::vector<std::shared_ptr<const CharFilter>> charFilters,
                   std::shared_ptr<const Tokenizer> tokenizer,
                   std::vector<std::shared_ptr<const TokenFilter>> tokenFilters)
    : charFilters_(std::move(charFilters)),
      tokenizer_(std::move(tokenizer)),
      tokenFilters_(std::move(tokenFilters)) {
  // Analyze dereferences the tokenizer with no check of its own, so a null one is rejected here at
  // construction.
  NIMBO_CHECK(tokenizer_ != nullptr);
}

TokenStream Analyzer::Analyze(std::string_view input) const {
  TokenStream tokens;
  // With no char filters the input view goes straight to the tokenizer, which skips copying it
  // into a std::string.
  if (charFilters_.empty()) {
    tokens = tokenizer_->Tokenize(input);
  } else {
    std::string filtered(input);
    for (const auto& filter : charFilters_) filtered = filter->Filter(std::move(filtered));
    tokens = tokenizer_->Tokenize(filtered);
  }
  for (const auto& filter : tokenFilters_) tokens = filter->Filter(std::move(tokens));
  return tokens;
}

}  // namespace nimbo::analysis
