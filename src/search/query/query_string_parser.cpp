#include "search/query/query_string_parser.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "search/query/boolean_query.h"
#include "search/query/conjunction_query.h"
#include "search/query/date_range_query.h"
#include "search/query/disjunction_query.h"
#include "search/query/match_none_query.h"
#include "search/query/match_phrase_query.h"
#include "search/query/match_query.h"
#include "search/query/nimbo_query_time.h"
#include "search/query/numeric_range_query.h"
#include "search/query/query_string_lexer.h"
#include "search/query/regexp_query.h"
#include "search/query/wildcard_query.h"
#include "util/text_form.h"

namespace nimbo::search {
namespace {

using Kind = QueryStringTokenKind;

Error syntaxError() { return Error("syntax error"); }

// A failure of the lexer or of building a clause's query.
Error parseError(std::string_view why) { return Error(fmt::format("parse error: {}", why)); }

// A finite number in decimal or exponent form with an optional sign.
// Infinities and NaN are refused: as a boost they would make every score
// infinite or NaN and leave the hits without an order, and JSON cannot
// write them back.
Result<double> parseDouble(std::string_view text) {
  std::string_view digits = text;
  const bool negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  double value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, ec] = std::from_chars(digits.data(), end, value);
  // from_chars takes a sign of its own, which must not follow ours.
  const bool signAgain = !digits.empty() && (digits.front() == '+' || digits.front() == '-');
  if (ec == std::errc::result_out_of_range) return Fail(fmt::format("parsing {}: value out of range", Quote(text)));
  if (ec != std::errc() || stop != end || signAgain || !std::isfinite(value)) {
    return Fail(fmt::format("parsing {}: invalid syntax", Quote(text)));
  }
  return negative ? -value : value;
}

// Truncation toward zero that saturates instead of overflowing.
int64_t truncateToInt(double value) {
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

// A clause's query and its boost setter (every clause query takes a boost).
struct Clause {
  std::unique_ptr<Query> query;
  BoostableQuery* boostable = nullptr;
};

template <typename T>
Clause makeClause(std::unique_ptr<T> query) {
  BoostableQuery* boostable = query.get();
  return {std::move(query), boostable};
}

template <typename T>
std::unique_ptr<T> onField(std::unique_ptr<T> query, std::string_view field) {
  query->SetField(std::string(field));
  return query;
}

// A plain word: /regexp/, a wildcard when it holds "*" or "?", else a match.
Result<Clause> wordClause(std::string word, std::string_view field) {
  if (word.front() == '/' && word.back() == '/') {
    if (word.size() == 1) return Fail(parseError("regexp \"/\" lacks its closing slash"));
    return makeClause(onField(std::make_unique<RegexpQuery>(word.substr(1, word.size() - 2)), field));
  }
  if (word.find_first_of("*?") != std::string::npos) {
    return makeClause(onField(std::make_unique<WildcardQuery>(std::move(word)), field));
  }
  return makeClause(onField(std::make_unique<MatchQuery>(std::move(word)), field));
}

// word~fuzziness: a match query whose fuzziness is the number truncated.
Result<Clause> fuzzyClause(std::string word, std::string_view fuzziness, std::string_view field) {
  auto value = parseDouble(fuzziness);
  if (!value) return Fail(parseError(fmt::format("invalid fuzziness value: {}", value.error().message())));
  auto query = onField(std::make_unique<MatchQuery>(std::move(word)), field);
  query->SetFuzziness(truncateToInt(*value));
  return makeClause(std::move(query));
}

Result<double> parseNumber(std::string_view text) {
  auto value = parseDouble(text);
  if (!value) return Fail(parseError(fmt::format("error parsing number: {}", value.error().message())));
  return *value;
}

// A number matches as text or as a number: a disjunction of a match query of
// its text and the range from the number to itself.
Result<Clause> numberClause(std::string text, std::string_view field) {
  NIMBO_ASSIGN_OR_RETURN(const double value, parseNumber(text));
  std::vector<std::unique_ptr<Query>> either;
  either.push_back(onField(std::make_unique<MatchQuery>(std::move(text)), field));
  either.push_back(onField(std::make_unique<NumericRangeQuery>(value, value, true, true), field));
  auto query = std::make_unique<DisjunctionQuery>(std::move(either), 0);
  query->SetQueryStringMode(true);
  return makeClause(std::move(query));
}

// field:>n, field:>=n, field:<n, field:<=n; the other end is open.
Result<Clause> numericRangeClause(std::string_view text, bool greater, bool inclusive, std::string_view field) {
  NIMBO_ASSIGN_OR_RETURN(const double value, parseNumber(text));
  auto query = greater ? std::make_unique<NumericRangeQuery>(value, std::nullopt, inclusive, std::nullopt)
                       : std::make_unique<NumericRangeQuery>(std::nullopt, value, std::nullopt, inclusive);
  return makeClause(onField(std::move(query), field));
}

// field:>"date" and the like, read by the query date-time parser.
Result<Clause> dateRangeClause(std::string_view text, bool greater, bool inclusive, std::string_view field) {
  auto date = NimboQueryTime::Parse(text);
  if (!date) return Fail(parseError(fmt::format("invalid time: {}", date.error().message())));
  auto query = greater ? std::make_unique<DateRangeQuery>(*date, NimboQueryTime{}, inclusive, std::nullopt)
                       : std::make_unique<DateRangeQuery>(NimboQueryTime{}, *date, std::nullopt, inclusive);
  return makeClause(onField(std::move(query), field));
}

// The grammar, read with one token of lookahead. A clause's query is built
// as soon as its last token is read, before the next token is looked at, so
// a clause's failure comes before any error further on.
class Parser {
 public:
  explicit Parser(std::string_view text) : lexer_(text) {}

  Result<std::unique_ptr<Query>> Parse() {
    NIMBO_RETURN_IF_ERROR(part());
    for (;;) {
      NIMBO_ASSIGN_OR_RETURN(const Kind next, peek());
      if (next == Kind::End) break;
      NIMBO_RETURN_IF_ERROR(part());
    }
    auto must = std::make_unique<ConjunctionQuery>(std::move(must_));
    auto should = std::make_unique<DisjunctionQuery>(std::move(should_), 0);
    auto mustNot = std::make_unique<DisjunctionQuery>(std::move(mustNot_), 0);
    must->SetQueryStringMode(true);
    should->SetQueryStringMode(true);
    mustNot->SetQueryStringMode(true);
    return std::make_unique<BooleanQuery>(std::move(must), std::move(should), std::move(mustNot));
  }

 private:
  Result<Kind> peek() {
    if (!lookahead_) {
      auto token = lexer_.Next();
      if (!token) return Fail(parseError(token.error().message()));
      lookahead_ = std::move(*token);
    }
    return lookahead_->Kind;
  }

  Result<QueryStringToken> take() {
    NIMBO_RETURN_IF_ERROR(peek());
    QueryStringToken token = std::move(*lookahead_);
    lookahead_.reset();
    return token;
  }

  // Takes the next token when it is of `kind`.
  Result<std::optional<QueryStringToken>> takeIf(Kind kind) {
    NIMBO_ASSIGN_OR_RETURN(const Kind next, peek());
    if (next != kind) return std::nullopt;
    return take();
  }

  // ["+" | "-"] base ["^" boost]
  Status part() {
    std::vector<std::unique_ptr<Query>>* clauses = &should_;
    NIMBO_ASSIGN_OR_RETURN(const Kind prefix, peek());
    if (prefix == Kind::Plus || prefix == Kind::Minus) {
      clauses = prefix == Kind::Plus ? &must_ : &mustNot_;
      NIMBO_RETURN_IF_ERROR(take());
    }
    NIMBO_ASSIGN_OR_RETURN(Clause clause, base());
    NIMBO_ASSIGN_OR_RETURN(auto boost, takeIf(Kind::Boost));
    if (boost) {
      auto value = parseDouble(boost->Text);
      if (!value) return Fail(parseError(fmt::format("invalid boost value: {}", value.error().message())));
      clause.boostable->SetBoost(*value);
    }
    clauses->push_back(std::move(clause.query));
    return {};
  }

  // word | word~n | number | "phrase" | word:...
  Result<Clause> base() {
    NIMBO_ASSIGN_OR_RETURN(QueryStringToken token, take());
    switch (token.Kind) {
      case Kind::String: {
        NIMBO_ASSIGN_OR_RETURN(auto tilde, takeIf(Kind::Tilde));
        if (tilde) return fuzzyClause(std::move(token.Text), tilde->Text, "");
        NIMBO_ASSIGN_OR_RETURN(auto colon, takeIf(Kind::Colon));
        if (colon) return fielded(token.Text);
        return wordClause(std::move(token.Text), "");
      }
      case Kind::Number:
        return numberClause(std::move(token.Text), "");
      case Kind::Phrase:
        return makeClause(std::make_unique<MatchPhraseQuery>(std::move(token.Text)));
      default:
        return Fail(syntaxError());
    }
  }

  // What follows "field:".
  Result<Clause> fielded(std::string_view field) {
    NIMBO_ASSIGN_OR_RETURN(QueryStringToken token, take());
    switch (token.Kind) {
      case Kind::String: {
        NIMBO_ASSIGN_OR_RETURN(auto tilde, takeIf(Kind::Tilde));
        if (tilde) return fuzzyClause(std::move(token.Text), tilde->Text, field);
        return wordClause(std::move(token.Text), field);
      }
      case Kind::Number:
      case Kind::Minus: {
        NIMBO_ASSIGN_OR_RETURN(std::string number, signedNumber(std::move(token)));
        return numberClause(std::move(number), field);
      }
      case Kind::Phrase:
        return makeClause(onField(std::make_unique<MatchPhraseQuery>(std::move(token.Text)), field));
      case Kind::Greater:
      case Kind::Less: {
        const bool greater = token.Kind == Kind::Greater;
        NIMBO_ASSIGN_OR_RETURN(auto equal, takeIf(Kind::Equal));
        NIMBO_ASSIGN_OR_RETURN(QueryStringToken bound, take());
        if (bound.Kind == Kind::Phrase) return dateRangeClause(bound.Text, greater, equal.has_value(), field);
        NIMBO_ASSIGN_OR_RETURN(std::string number, signedNumber(std::move(bound)));
        return numericRangeClause(number, greater, equal.has_value(), field);
      }
      default:
        return Fail(syntaxError());
    }
  }

  // A number token, or "-" and a number token, starting with `first`.
  Result<std::string> signedNumber(QueryStringToken first) {
    if (first.Kind == Kind::Number) return std::move(first.Text);
    if (first.Kind != Kind::Minus) return Fail(syntaxError());
    NIMBO_ASSIGN_OR_RETURN(QueryStringToken number, take());
    if (number.Kind != Kind::Number) return Fail(syntaxError());
    return "-" + number.Text;
  }

  QueryStringLexer lexer_;
  std::optional<QueryStringToken> lookahead_;
  std::vector<std::unique_ptr<Query>> must_;
  std::vector<std::unique_ptr<Query>> should_;
  std::vector<std::unique_ptr<Query>> mustNot_;
};

}  // namespace

Result<std::unique_ptr<Query>> ParseQueryString(std::string_view text) {
  if (text.empty()) return std::make_unique<MatchNoneQuery>();
  return Parser(text).Parse();
}

}  // namespace nimbo::search
