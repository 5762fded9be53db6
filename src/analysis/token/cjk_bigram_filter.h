#pragma once
// "cjk_bigram": turns runs of adjacent ideographic characters into
// overlapping bigrams (type Double); a lone ideograph becomes a unigram
// (type Single), and with "output_unigram" every character of a run is also
// emitted as a unigram. Other tokens pass with their positions renumbered.
// Characters are byte ranges of the term; an invalid byte is a character.

#include <memory>
#include <string_view>

#include "analysis/token_filter.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::token {

inline constexpr std::string_view kCjkBigramName = "cjk_bigram";

class CjkBigramFilter final : public TokenFilter {
 public:
  explicit CjkBigramFilter(bool outputUnigram) : outputUnigram_(outputUnigram) {}
  TokenStream Filter(TokenStream input) const override;

 private:
  bool outputUnigram_;
};

Result<std::shared_ptr<const TokenFilter>> NewCjkBigramFilter(const boost::json::object& config,
                                                              registry::Cache& cache);

}  // namespace nimbo::analysis::token
