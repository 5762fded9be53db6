/*
 * Keeps each input token and follows it with the sub-words of its term found in a WordSet built
 * from a TokenMap. Filter indexes the term's code points into bounds and tries every start and
 * every size within the configured limits. Each hit becomes a token sharing the source token's
 * position, type and keyword flag. NewDictCompoundFilter resolves the dictionary and reads the
 * size options, keeping defaults for keys that are absent or not numbers.
 */
#include "analysis/token/dict_compound_filter.h"

#include <boost/container/small_vector.hpp>

#include "analysis/token/config_int.h"
#include "analysis/token/configured_token_map.h"
#include "analysis/token/term_runes.h"
#include "registry/config_value.h"

namespace nimbo::analysis::token {

TokenStream DictCompoundFilter::Filter(TokenStream input) const {
  TokenStream output;
  output.reserve(input.size());
  // Reused across tokens; 65 inline slots hold terms of up to 64 code points without a heap
  // allocation.
  boost::container::small_vector<uint32_t, 65> bounds;  // byte offset of each code point, then the end
  for (Token& token : input) {
    const size_t first = output.size();
    output.push_back(std::move(token));
    const Token& word = output[first];
    const std::string_view term = word.Term;
    bounds.clear();
    for (size_t i = 0; i < term.size(); i += RuneLength(term.substr(i))) bounds.push_back(static_cast<uint32_t>(i));
    bounds.push_back(static_cast<uint32_t>(term.size()));
    // Example: "Haus" gives bounds {0,1,2,3,4}, so count is 4.
    const int64_t count = static_cast<int64_t>(bounds.size()) - 1;
    // Short words are kept but not searched.
    if (count < options_.minWordSize) continue;

    // Sub-words are collected first: growing `output` may move `word`.
    boost::container::small_vector<std::pair<uint32_t, uint32_t>, 8> found;
    // Starts advance while a sub-word of the minimum size still fits.
    for (int64_t j = 0; j + options_.minSubwordSize <= count; ++j) {
      std::optional<std::pair<uint32_t, uint32_t>> longest;
      for (int64_t n = options_.minSubwordSize; n <= options_.maxSubwordSize && j + n <= count; ++n) {
        // A size below one would be an empty range, so it is skipped.
        if (n < 1) continue;
        const std::pair<uint32_t, uint32_t> range{bounds[j], bounds[j + n]};
        // Ranges only grow with n, so the larger sizes at this start are skipped too.
        if (range.second - range.first > dictionary_.MaxLength()) break;  // longer than every word
        if (!dictionary_.Contains(term.substr(range.first, range.second - range.first))) continue;
        // Later hits overwrite earlier ones, leaving the longest match at this start.
        if (options_.onlyLongestMatch) longest = range;
        else found.push_back(range);
      }
      if (longest) found.push_back(*longest);
    }
    // With room reserved, no push below moves the word again.
    output.reserve(output.size() + found.size());
    // Taken after the reserve, which may itself have moved the word.
    const Token& kept = output[first];
    for (const auto& [from, to] : found) {
      // Offsets are bytes: with Start 10 and range {4,8}, the sub-word gets Start 14 and End 18.
      output.push_back(Token{.Start = kept.Start + from,
                             .End = kept.Start + to,
                             .Term = kept.Term.substr(from, to - from),
                             .Position = kept.Position,
                             .Type = kept.Type,
                             .KeyWord = kept.KeyWord});
    }
  }
  return output;
}

Result<std::shared_ptr<const TokenFilter>> NewDictCompoundFilter(const boost::json::object& config,
                                                                 registry::Cache& cache) {
  NIMBO_ASSIGN_OR_RETURN(auto dictionary,
                         ConfiguredTokenMap(config, "dict_token_map", "dict compound words filter", cache));
  DictCompoundFilter::Options options;
  options.minWordSize = ConfigInt(config, "min_word_size").value_or(options.minWordSize);
  options.minSubwordSize = ConfigInt(config, "min_subword_size").value_or(options.minSubwordSize);
  options.maxSubwordSize = ConfigInt(config, "max_subword_size").value_or(options.maxSubwordSize);
  options.onlyLongestMatch = registry::ConfigBool(config, "only_longest_match").value_or(false);
  return std::make_shared<DictCompoundFilter>(*dictionary, options);
}

}  // namespace nimbo::analysis::token
