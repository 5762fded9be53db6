#include "analysis/token/shingle_filter.h"

#include <deque>

#include "analysis/token/config_int.h"
#include "registry/config_value.h"

namespace nimbo::analysis::token {
namespace {

// The last `max` tokens seen, oldest first.
class Ring {
 public:
  explicit Ring(size_t capacity) : capacity_(capacity) {}

  void Push(Token token) {
    if (entries_.size() == capacity_) entries_.pop_front();
    entries_.push_back(std::move(token));
  }

  void EmitShingles(const ShingleFilter::Options& options, TokenStream& out) const {
    for (int64_t n = std::max<int64_t>(options.min, 1); n <= options.max && n <= std::ssize(entries_); ++n) {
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

TokenStream ShingleFilter::Filter(TokenStream input) const {
  if (options_.max < 1) return input;
  TokenStream output;
  Ring ring(static_cast<size_t>(options_.max));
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
