/*
 * Implements the "regexp" tokenizer: each non-empty match becomes a token, typed by
 * PatternTermType, which first looks for an ideographic script with one shared compiled pattern
 * and then for a number with ParsesAsFloat.
 */
#include "analysis/tokenizer/regexp_tokenizer.h"

#include <charconv>
#include <system_error>

#include "util/error.h"

namespace nimbo::analysis::tokenizer {
namespace {

const regexp::Pattern& ideographicPattern() {
  // Compiled once, on first use; a function-local static is initialized once even when several
  // threads race to it.
  static const regexp::Pattern pattern = [] {
    auto compiled = regexp::Pattern::Compile(R"(\p{Han}|\p{Hangul}|\p{Hiragana}|\p{Katakana})");
    NIMBO_CHECK(compiled.has_value());
    return *std::move(compiled);
  }();
  return pattern;
}

}  // namespace

bool ParsesAsFloat(std::string_view text) {
  // from_chars accepts no leading '+', so one sign of either kind is stripped here; after it, a
  // second sign ("--1") is rejected.
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+' || text.front() == '-') return false;
  auto format = std::chars_format::general;
  // chars_format::hex takes no "0x" prefix, so it is removed: "0x1p3" is parsed as "1p3", which is
  // 1 × 2³ = 8.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    // A hexadecimal number needs its binary exponent.
    if (text.find_first_of("pP") == std::string_view::npos) return false;
    format = std::chars_format::hex;
  }
  double value;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, format);
  // The text must be used up whole: "1.5x" stops before the x and is rejected; out-of-range values
  // fail with result_out_of_range.
  return ec == std::errc() && end == text.data() + text.size();
}

TokenType PatternTermType(std::string_view term) {
  // Ideographic comes first, so a term holding both a Han character and digits is Ideographic.
  if (ideographicPattern().Contains(term)) return TokenType::Ideographic;
  if (ParsesAsFloat(term)) return TokenType::Numeric;
  return TokenType::AlphaNumeric;
}

TokenStream RegexpTokenizer::Tokenize(std::string_view input) const {
  TokenStream tokens;
  int64_t matches = 0;
  pattern_.ForEachMatch(input, [&](std::string_view match) {
    // Counted before the empty check, so an empty match uses up a position number.
    ++matches;
    if (match.empty()) return;
    Token& token = tokens.emplace_back();
    token.Start = match.data() - input.data();
    token.End = token.Start + static_cast<int64_t>(match.size());
    token.Term.assign(match);
    token.Position = matches;
    token.Type = PatternTermType(match);
  });
  return tokens;
}

}  // namespace nimbo::analysis::tokenizer
