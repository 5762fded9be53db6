#include "analysis/token/shingle_filter.h"

#include <algorithm>
#include <deque>

#include "analysis/token/config_int.h"
#include "analysis/token/size_budget.h"
#include "registry/config_value.h"

namespace nimbo::analysis::token {
namespace {

// The last `capacity` tokens seen, oldest first.
class Ring {
 public:
  explicit Ring(size_t capacity) : capacity_(capacity) {}

  void Push(Token token) {
    if (entries_.size() == capacity_) entries_.pop_front();
    entries_.push_back(std::move(token));
  }

  // Shingles of sizes min to the ring's capacity, as far as the ring is full.
  void EmitShingles(const ShingleFilter::Options& options, TokenStream& out) const {
    const auto largest = static_cast<int64_t>(std::min(capacity_, entries_.size()));
    for (int64_t n = std::max<int64_t>(options.min, 1); n <= largest; ++n) {
      Token shingle{.Start = 0, .End = 0, .Term = {}, .Position = 0, .Type = TokenType::Shingle};
      bool haveStart = false;
      for (auto it = entries_.end() - n; it != entries_.end(); ++it) {
        if (it != entries_.end() - n) shingle.Term += options.separator;
        shingle.Term += it->Term;
        if (shingle.Position == 0) shingle.Position = it->Position;
        if (!haveStart && it->Start != -1) {
          shingle.Start = it->Start;
          haveStart = true;
        }
        if (it->End != -1) shingle.End = it->End;
      }
      out.push_back(std::move(shingle));
    }
  }

 private:
  size_t capacity_;
  std::deque<Token> entries_;
};

}  // namespace

ShingleFilter::ShingleFilter(Options options) : options_(std::move(options)) {
  // Shingles of n tokens cost n tokens of output per step: the sizes stop
  // where their sum would pass the size budget, and the ring need hold no
  // more than the largest size left (and never fills beyond the stream).
  const int64_t smallest = std::max<int64_t>(options_.min, 1);
  const int64_t largest =
      LargestSizeWithin(smallest, options_.max, kSizeBudgetFactor, [](int64_t n) { return n; });
  largest_ = largest >= smallest ? largest : 0;
}

TokenStream ShingleFilter::Filter(TokenStream input) const {
  if (options_.max < 1) return input;
  TokenStream output;
  Ring ring(static_cast<size_t>(std::max<int64_t>(largest_, 1)));
  int64_t current = 0;
  for (Token& token : input) {
    if (options_.outputOriginal) output.push_back(token);
    for (; token.Position > current + 1; ++current) {
      ring.Push(Token{.Start = -1, .End = -1, .Term = options_.filler, .Position = 0});
      ring.EmitShingles(options_, output);
    }
    current = token.Position;
    ring.Push(std::move(token));
    ring.EmitShingles(options_, output);
  }
  return output;
}

Result<std::shared_ptr<const TokenFilter>> NewShingleFilter(const boost::json::object& config, registry::Cache&) {
  ShingleFilter::Options options;
  const std::optional<int64_t> min = ConfigInt(config, "min");
  if (!min) return Fail("must specify min");
  const std::optional<int64_t> max = ConfigInt(config, "max");
  if (!max) return Fail("must specify max");
  options.min = *min;
  options.max = *max;
  options.outputOriginal = registry::ConfigBool(config, "output_original").value_or(false);
  if (auto separator = registry::ConfigString(config, "separator")) options.separator = *separator;
  if (auto filler = registry::ConfigString(config, "filler")) options.filler = *filler;
  return std::make_shared<ShingleFilter>(std::move(options));
}

}  // namespace nimbo::analysis::token
