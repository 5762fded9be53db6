#pragma once
// "ngram": replaces each token by all its n-grams of "min" to "max" code
// points (both required), ordered by start, then size. Grams keep the
// token's offsets, position and type. "edge_ngram": only the prefixes (or,
// with "back", the suffixes) of those sizes. Grams are byte ranges of the
// term: an invalid byte counts as one code point and is kept. Both keep to
// the size budget of size_budget.h: on a long term a wide range loses its
// largest sizes rather than producing a cubic (ngram) or quadratic
// (edge_ngram) amount of text.

#include <cstdint>
#include <memory>
#include <string_view>

#include "analysis/token_filter.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::token {

inline constexpr std::string_view kNgramName = "ngram";
inline constexpr std::string_view kEdgeNgramName = "edge_ngram";

class NgramFilter final : public TokenFilter {
 public:
  enum class Edge { kNone, kFront, kBack };
  NgramFilter(int64_t min, int64_t max, Edge edge) : min_(min), max_(max), edge_(edge) {}
  TokenStream Filter(TokenStream input) const override;

 private:
  int64_t min_;
  int64_t max_;
  Edge edge_;
};

Result<std::shared_ptr<const TokenFilter>> NewNgramFilter(const boost::json::object& config, registry::Cache& cache);
Result<std::shared_ptr<const TokenFilter>> NewEdgeNgramFilter(const boost::json::object& config,
                                                              registry::Cache& cache);

}  // namespace nimbo::analysis::token
