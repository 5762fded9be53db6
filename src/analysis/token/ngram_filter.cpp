/*
 * Implements the n-gram and edge n-gram filters with one class. For each token, Filter indexes the
 * term's code points and emits substrings measured in code points, each copying the source token's
 * offsets, position and type. Edge::kNone emits every substring of each allowed size, while kFront
 * and kBack emit only prefixes or suffixes. The largest size is taken from LargestSizeWithin
 * against a budget of kSizeBudgetFactor times the term's code-point count. The two factories
 * differ in how they treat a min or max that is present but not a number.
 */
#include "analysis/token/ngram_filter.h"

#include <algorithm>
#include <boost/container/small_vector.hpp>

#include "analysis/token/config_int.h"
#include "analysis/token/size_budget.h"
#include "analysis/token/term_runes.h"
#include "registry/config_value.h"

namespace nimbo::analysis::token {
namespace {

// "min"/"max" of "ngram": absent is one error, a value that is not a number
// another.
Result<int64_t> requiredNgramBound(const boost::json::object& config, std::string_view key) {
  // Here a present key that is not a number gets its own error, unlike in the edge factory.
  if (!config.contains(key)) return Fail("must specify " + std::string(key));
  const std::optional<int64_t> value = ConfigInt(config, key);
  if (!value) return Fail("failed to convert to int value");
  return *value;
}

}  // namespace

TokenStream NgramFilter::Filter(TokenStream input) const {
  TokenStream output;
  boost::container::small_vector<uint32_t, 65> bounds;  // byte offset of each code point, then the end
  for (const Token& token : input) {
    const std::string_view term = token.Term;
    bounds.clear();
    for (size_t i = 0; i < term.size(); i += RuneLength(term.substr(i))) bounds.push_back(static_cast<uint32_t>(i));
    bounds.push_back(static_cast<uint32_t>(term.size()));
    const int64_t count = static_cast<int64_t>(bounds.size()) - 1;
    // Each gram keeps the whole token's Start and End, not its own byte range, and KeyWord is not
    // copied.
    auto emit = [&](int64_t from, int64_t n) {
      output.push_back(Token{.Start = token.Start,
                             .End = token.End,
                             .Term = std::string(term.substr(bounds[from], bounds[from + n] - bounds[from])),
                             .Position = token.Position,
                             .Type = token.Type});
    };
    // Sizes below 0 give nothing and sizes above the term's length fit
    // nowhere; of the rest, as many as the size budget allows.
    const int64_t lo = std::max<int64_t>(min_, 0);
    const int64_t budget = kSizeBudgetFactor * count;
    if (edge_ == Edge::kNone) {
      // A size n has count - n + 1 substrings of n code points each; e.g. count 5, n 2 gives 4
      // grams and 8 code points.
      const int64_t hi = LargestSizeWithin(lo, std::min(max_, count), budget,
                                           [count](int64_t n) { return (count - n + 1) * n; });
      // Grouped by start, shortest first: "abc" with sizes 1 to 2 gives a, ab, b, bc, c.
      for (int64_t i = 0; i < count; ++i) {
        for (int64_t n = lo; n <= hi && i + n <= count; ++n) emit(i, n);
      }
      continue;
    }
    // An edge gram of size n emits just n code points.
    const int64_t hi = LargestSizeWithin(lo, std::min(max_, count), budget, [](int64_t n) { return n; });
    // Example, "abcd" with sizes 1 to 3: front gives a, ab, abc; back gives d, cd, bcd.
    for (int64_t n = lo; n <= hi; ++n) emit(edge_ == Edge::kFront ? 0 : count - n, n);
  }
  return output;
}

Result<std::shared_ptr<const TokenFilter>> NewNgramFilter(const boost::json::object& config, registry::Cache&) {
  NIMBO_ASSIGN_OR_RETURN(auto min, requiredNgramBound(config, "min"));
  NIMBO_ASSIGN_OR_RETURN(auto max, requiredNgramBound(config, "max"));
  return std::make_shared<NgramFilter>(min, max, NgramFilter::Edge::kNone);
}

Result<std::shared_ptr<const TokenFilter>> NewEdgeNgramFilter(const boost::json::object& config, registry::Cache&) {
  // An absent key and a value that is not a number give the same error here.
  const std::optional<int64_t> min = ConfigInt(config, "min");
  if (!min) return Fail("must specify min");
  const std::optional<int64_t> max = ConfigInt(config, "max");
  if (!max) return Fail("must specify max");
  // Without "back", grams are taken from the front.
  const bool back = registry::ConfigBool(config, "back").value_or(false);
  return std::make_shared<NgramFilter>(*min, *max, back ? NgramFilter::Edge::kBack : NgramFilter::Edge::kFront);
}

}  // namespace nimbo::analysis::token
