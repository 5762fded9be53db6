/*
 * Rewrites a token stream so that runs of adjacent ideographic characters become overlapping
 * two-character tokens. Filter splits each Ideographic token into one-character tokens by
 * RuneLength and feeds them to Bigrammer::Character. It passes every other token to
 * Bigrammer::Other. Bigrammer holds the last two characters in slots_, appends results to the
 * caller's output stream and assigns positions from its own counter. Finish must be called once
 * after the last token to emit whatever the slots still hold.
 */
#include "analysis/token/cjk_bigram_filter.h"

#include "analysis/token/term_runes.h"
#include "registry/config_value.h"

namespace nimbo::analysis::token {
namespace {

// The working state of one call: the last two ideographic characters and
// the next output position.
class Bigrammer {
 public:
  Bigrammer(bool outputUnigram, TokenStream& out) : outputUnigram_(outputUnigram), out_(out) {}

  // Example, adjacent A B C without unigrams: A fills slot 0; B completes AB at position 1; C
  // slides the window and gives BC at position 2.
  void Character(Token c) {
    // A gap between the previous character's End and this one's Start ends the run, so characters
    // of separate tokens pair only when their bytes touch.
    if (count_ > 0 && last().End != c.Start) Flush();
    if (count_ == 2) slots_[0] = std::move(slots_[1]);
    slots_[count_ == 2 ? 1 : count_] = std::move(c);
    if (count_ < 2) ++count_;
    if (count_ < 2) return;
    // emitUnigram does not advance position_, so this unigram shares the bigram's position.
    if (outputUnigram_) emitUnigram(slots_[0]);
    // The bigram's keyword flag comes from its second character.
    out_.push_back(Token{.Start = slots_[0].Start,
                         .End = slots_[1].End,
                         .Term = slots_[0].Term + slots_[1].Term,
                         .Position = position_++,
                         .Type = TokenType::Double,
                         .KeyWord = slots_[1].KeyWord});
  }

  void Other(Token token) {
    // A non-ideographic token ends any run and takes the next position.
    Flush();
    token.Position = position_++;
    out_.push_back(std::move(token));
  }

  // Ends a run of characters.
  void Flush() {
    // A run of exactly one character becomes a Single at its own position.
    if (count_ == 1) {
      emitUnigram(slots_[0]);
      ++position_;
    }
    count_ = 0;
  }

  void Finish() {
    // A pending lone character becomes a unigram; with unigrams on, a run's last character is
    // emitted too, at the position after the final bigram.
    if (count_ == 1) emitUnigram(slots_[0]);
    else if (count_ == 2 && outputUnigram_) emitUnigram(slots_[1]);
    count_ = 0;
  }

 private:
  const Token& last() const { return slots_[count_ - 1]; }
  void emitUnigram(const Token& c) {
    Token unigram = c;
    unigram.Type = TokenType::Single;
    unigram.Position = position_;
    out_.push_back(std::move(unigram));
  }

  bool outputUnigram_;
  TokenStream& out_;
  Token slots_[2];
  int count_ = 0;
  int64_t position_ = 1;
};

}  // namespace

TokenStream CjkBigramFilter::Filter(TokenStream input) const {
  TokenStream output;
  // Only a capacity hint; the output grows past it when needed.
  output.reserve(input.size() * 2);
  Bigrammer bigrammer(outputUnigram_, output);
  for (Token& token : input) {
    if (token.Type != TokenType::Ideographic) {
      bigrammer.Other(std::move(token));
      continue;
    }
    const std::string_view term = token.Term;
    for (size_t i = 0; i < term.size();) {
      const size_t length = RuneLength(term.substr(i));
      bigrammer.Character(Token{.Start = token.Start + static_cast<int64_t>(i),
                                .End = token.Start + static_cast<int64_t>(i + length),
                                .Term = std::string(term.substr(i, length)),
                                .Type = TokenType::Ideographic,
                                .KeyWord = token.KeyWord});
      i += length;
    }
  }
  bigrammer.Finish();
  return output;
}

Result<std::shared_ptr<const TokenFilter>> NewCjkBigramFilter(const boost::json::object& config, registry::Cache&) {
  // When output_unigram is absent, only bigrams and lone characters are emitted.
  return std::make_shared<CjkBigramFilter>(registry::ConfigBool(config, "output_unigram").value_or(false));
}

}  // namespace nimbo::analysis::token
