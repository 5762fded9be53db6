#pragma once
// Reading the query-string syntax: space-separated clauses, each optionally
// prefixed by "+" (must) or "-" (must not) and otherwise optional (should).
// A clause is a word (a match, wildcard or /regexp/ query), a "phrase", a
// number, or any of these after "field:", a comparison "field:>n",
// "field:<=n", "field:>\"date\"", a fuzzy word "word~n", each with an
// optional "^boost".
//
// Parsing reads the text once, left to right, with one token of lookahead
// and no recursion: time and memory are linear in the text.

#include <memory>
#include <string_view>

#include "search/query/query.h"
#include "util/error.h"

namespace nimbo::search {

// The query of `text`: a MatchNoneQuery for the empty text, otherwise one
// BooleanQuery in query-string mode (clauses that match nothing are left
// out of its searcher). Fails with "syntax error" when the tokens fit no
// clause, and with "parse error: <why>" for an unterminated quote, a bad
// number, boost, fuzziness or date. Safe to call from any thread; query
// date-times need the registered date-time parsers.
Result<std::unique_ptr<Query>> ParseQueryString(std::string_view text);

}  // namespace nimbo::search
