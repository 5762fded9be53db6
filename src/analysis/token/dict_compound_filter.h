#pragma once
// "dict_compound": keeps every token and follows each one of at least
// "min_word_size" code points with the sub-words of "min_subword_size" to
// "max_subword_size" code points found in the dictionary "dict_token_map"
// (required), ordered by start then length; with "only_longest_match" only
// the longest match at each start. Sub-words are byte ranges of the term,
// compared byte for byte; an invalid byte counts as one code point.

#include <cstdint>
#include <memory>
#include <string_view>

#include "analysis/token/word_set.h"
#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::token {

inline constexpr std::string_view kDictCompoundName = "dict_compound";

class DictCompoundFilter final : public TokenFilter {
 public:
  struct Options {
    int64_t minWordSize = 5;
    int64_t minSubwordSize = 2;
    int64_t maxSubwordSize = 15;
    bool onlyLongestMatch = false;
  };
  DictCompoundFilter(const TokenMap& dictionary, Options options)
      : dictionary_(dictionary), options_(options) {}
  TokenStream Filter(TokenStream input) const override;

 private:
  WordSet dictionary_;
  Options options_;
};

Result<std::shared_ptr<const TokenFilter>> NewDictCompoundFilter(const boost::json::object& config,
                                                                 registry::Cache& cache);

}  // namespace nimbo::analysis::token
