#pragma once
// An analyzer: character filters, one tokenizer, token filters. Immutable
// once built; shares its components with other analyzers of the same cache.

#include <memory>
#include <string_view>
#include <vector>

#include "analysis/char_filter.h"
#include "analysis/token.h"
#include "analysis/token_filter.h"
#include "analysis/tokenizer.h"

namespace nimbo::analysis {

class Analyzer {
 public:
  // The noun of this kind of component in the registry's messages.
  static constexpr std::string_view kComponentNoun = "analyzer";

  Analyzer(std::vector<std::shared_ptr<const CharFilter>> charFilters,
           std::shared_ptr<const Tokenizer> tokenizer,
           std::vector<std::shared_ptr<const TokenFilter>> tokenFilters);

  // Never fails. Offsets refer to the bytes after character filtering.
  TokenStream Analyze(std::string_view input) const;

  const std::vector<std::shared_ptr<const CharFilter>>& CharFilters() const { return charFilters_; }
  const std::shared_ptr<const Tokenizer>& GetTokenizer() const { return tokenizer_; }
  const std::vector<std::shared_ptr<const TokenFilter>>& TokenFilters() const { return tokenFilters_; }

 private:
  std::vector<std::shared_ptr<const CharFilter>> charFilters_;
  std::shared_ptr<const Tokenizer> tokenizer_;  // never null
  std::vector<std::shared_ptr<const TokenFilter>> tokenFilters_;
};

inline TokenStream Analyze(const Analyzer& analyzer, std::string_view input) {
  return analyzer.Analyze(input);
}

}  // namespace nimbo::analysis
