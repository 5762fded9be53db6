// Reading queries from JSON (type choice, member decoding, messages),
// validating them and writing them back.

#include <gtest/gtest.h>

#include <string>

#include "query_test_support.h"
#include "search/query/boolean_query.h"
#include "search/query/fuzzy_query.h"
#include "search/query/match_query.h"
#include "search/query/multi_phrase_query.h"
#include "search/query/numeric_range_query.h"
#include "search/query/phrase_query.h"
#include "search/query/query_string_query.h"

namespace nimbo::search {
namespace {

using testing::Parse;
using testing::Written;

class ParseQueryTest : public testing::QueryTest {};

TEST_F(ParseQueryTest, WritesBackInMemberOrder) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {R"({"term":"a"})", R"({"term":"a"})"},
      // Second step: names differ only in letter case; the later member wins.
      {R"({"term":"a","Field":"f","BOOST":2,"TERM":"b","other":1})", R"({"term":"b","field":"f","boost":2})"},
      {R"({"operator":"and","fuzziness":1,"prefix_length":2,"analyzer":"keyword","match":"x y"})",
       R"({"match":"x y","analyzer":"keyword","prefix_length":2,"fuzziness":1,"operator":"and"})"},
      {R"({"match":"x","operator":"or","field":""})", R"({"match":"x","prefix_length":0,"fuzziness":0})"},
      {R"({"term":"t","fuzziness":2})", R"({"term":"t","prefix_length":0,"fuzziness":2})"},
      {R"({"fuzziness":1})", R"({"term":"","prefix_length":0,"fuzziness":1})"},
      // A boost given as 0 is still given.
      {R"({"match_phrase":"a b","boost":0})", R"({"match_phrase":"a b","boost":0})"},
      {R"({"terms":["a","b"],"field":"f"})", R"({"terms":["a","b"],"field":"f"})"},
      {R"({"terms":[["a","b"],[],null]})", R"({"terms":[["a","b"],[],[]]})"},
      {R"({"must":{"conjuncts":[{"term":"a"}]},"must_not":{"disjuncts":[{"term":"b"}]},"boost":2})",
       R"({"must":{"conjuncts":[{"term":"a"}]},"must_not":{"disjuncts":[{"term":"b"}],"min":0},"boost":2})"},
      {R"({"disjuncts":[{"match_all":{}}],"min":1,"boost":1.5})",
       R"({"disjuncts":[{"match_all":{},"boost":null}],"boost":1.5,"min":1})"},
      {R"({"conjuncts":null})", R"({"conjuncts":[]})"},
      {R"({"query":""})", R"({"query":""})"},
      {R"({"min":5,"inclusive_max":false})", R"({"min":5,"inclusive_max":false})"},
      {R"({"max":"m","min":"","inclusive_min":true})", R"({"max":"m","inclusive_min":true})"},
      {R"({"start":"2020-01-02","inclusive_start":true,"field":"d"})",
       R"({"start":"2020-01-02T00:00:00Z","end":"0001-01-01T00:00:00Z","inclusive_start":true,"field":"d"})"},
      {R"({"end":"2020-01-02T03:04:05.5+02:00"})",
       R"({"start":"0001-01-01T00:00:00Z","end":"2020-01-02T03:04:05+02:00"})"},
      {R"({"prefix":"p","boost":-1})", R"({"prefix":"p","boost":-1})"},
      {R"({"regexp":"^a.*$"})", R"({"regexp":"^a.*$"})"},
      {R"({"wildcard":"a<*"})", R"({"wildcard":"a\u003c*"})"},
      {R"({"match_none":null,"boost":3})", R"({"match_none":{},"boost":3})"},
      {R"({"match_all":[1]})", R"({"match_all":{},"boost":null})"},
      {R"({"ids":["1","2"]})", R"({"ids":["1","2"]})"},
      {R"({"bool":true,"field":"b"})", R"({"bool":true,"field":"b"})"},
      {R"({"bottom_right":[10,-20],"top_left":"40.5,-74"})", R"({"top_left":[-74,40.5],"bottom_right":[10,-20]})"},
      {R"({"location":{"lat":1,"lng":2},"distance":""})", R"({"location":[2,1],"distance":""})"},
      {R"({"polygon_points":[[1,2],{"lon":3,"lat":4}]})",
       R"({"polygon_points":[{"lon":1,"lat":2},{"lon":3,"lat":4}]})"},
      {R"({"polygon_points":[]})", R"({"polygon_points":[]})"},
  };
  for (const auto& c : cases) {
    auto query = Parse(c.in);
    ASSERT_TRUE(query) << c.in << ": " << query.error().message();
    const std::string out = Written(**query);
    EXPECT_EQ(out, c.out) << c.in;
    // What was written reads back as the same query.
    auto again = Parse(out);
    ASSERT_TRUE(again) << out << ": " << again.error().message();
    // Writing again yields identical text, so the written form is a fixed point of reading and
    // writing.
    EXPECT_EQ(Written(**again), out);
  }
}

TEST_F(ParseQueryTest, TypeComesFromTheMembersPresentInOrder) {
  // "term" together with "fuzziness" makes a FuzzyQuery rather than a TermQuery.
  auto fuzzy = Parse(R"({"term":"a","fuzziness":1})");
  ASSERT_TRUE(fuzzy);
  EXPECT_NE(dynamic_cast<FuzzyQuery*>(fuzzy->get()), nullptr);

  auto match = Parse(R"({"match":"a","fuzziness":1})");
  ASSERT_TRUE(match);
  EXPECT_NE(dynamic_cast<MatchQuery*>(match->get()), nullptr);

  // A list of strings reads as a phrase, while a list of lists reads as a multi-phrase.
  auto phrase = Parse(R"({"terms":["a"]})");
  ASSERT_TRUE(phrase);
  EXPECT_NE(dynamic_cast<PhraseQuery*>(phrase->get()), nullptr);

  auto multi = Parse(R"({"terms":[["a"]]})");
  ASSERT_TRUE(multi);
  EXPECT_NE(dynamic_cast<MultiPhraseQuery*>(multi->get()), nullptr);

  // A number in "min" picks the numeric range before a string in "max" is
  // looked at.
  auto numeric = Parse(R"({"min":5,"max":"z"})");
  // This fails while decoding, not validating: once "min" chose NumericRangeQuery, the string "z"
  // cannot go into its float max.
  ASSERT_FALSE(numeric);
  EXPECT_EQ(numeric.error().message(), "cannot unmarshal string into NumericRangeQuery.max of type float64");

  auto queryString = Parse(R"({"query":""})");
  ASSERT_TRUE(queryString);
  EXPECT_NE(dynamic_cast<QueryStringQuery*>(queryString->get()), nullptr);

  // Members of other types are ignored once the type is chosen.
  auto boolean = Parse(R"({"should":{"disjuncts":[]},"term":5,"match":"x"})");
  // The error names TermQuery although "should" comes first in the text, so the type is picked in
  // the decoder's own member order, and "should" and "match" are then ignored.
  ASSERT_FALSE(boolean);
  EXPECT_EQ(boolean.error().message(), "cannot unmarshal number into TermQuery.term of type string");
}

// Errors name the query type and member that failed; a nested clause's error comes up unchanged,
// as the must and conjuncts cases show; a null "min" selects no type; a number that must be an
// integer is quoted in the message, 1e30 as 1e+30.
TEST_F(ParseQueryTest, DecodingErrors) {
  const struct {
    const char* in;
    const char* message;
  } cases[] = {
      {"{}", "unknown query type"},
      {"null", "unknown query type"},
      // The type is chosen by exact names only.
      {R"({"Term":"a"})", "unknown query type"},
      {R"({"min":null})", "unknown query type"},
      {"[]", "cannot unmarshal array into a query object"},
      {R"({"term":5})", "cannot unmarshal number into TermQuery.term of type string"},
      {R"({"term":"a","boost":"2"})", "cannot unmarshal string into TermQuery.boost of type float64"},
      {R"({"match":"a","fuzziness":1.5})", "cannot unmarshal number 1.5 into MatchQuery.fuzziness of type int"},
      {R"({"match":"a","prefix_length":1e30})",
       "cannot unmarshal number 1e+30 into MatchQuery.prefix_length of type int"},
      {R"({"match":"a","operator":"xor"})", "cannot unmarshal match operator 'xor' from JSON"},
      {R"({"match":"a","operator":1})", "cannot unmarshal number into MatchQuery.operator of type string"},
      {R"({"terms":[["a"],5]})", "cannot unmarshal number into MultiPhraseQuery.terms of type []string"},
      {R"({"terms":{}})", "cannot unmarshal object into MultiPhraseQuery.terms of type [][]string"},
      {R"({"must":{"term":"a"}})", "must clause must be conjunction"},
      {R"({"should":{"conjuncts":[]}})", "should clause must be disjunction"},
      {R"({"must_not":{"conjuncts":[]}})", "must not clause must be disjunction"},
      {R"({"must":{"conjuncts":[{"term":1}]}})", "cannot unmarshal number into TermQuery.term of type string"},
      {R"({"conjuncts":[{"term":"a"},{"x":1}]})", "unknown query type"},
      {R"({"disjuncts":[{"term":"a"},null]})", "unknown query type"},
      {R"({"conjuncts":{}})", "cannot unmarshal object into ConjunctionQuery.conjuncts of type []query"},
      {R"({"start":"yesterday"})", "unable to parse datetime with any of the layouts"},
      {R"({"end":5})", "cannot unmarshal number into DateRangeQuery.end of type string"},
      {R"({"top_left":[1],"bottom_right":[1,2]})", "geo location top_left not in a valid format"},
      {R"({"top_left":[1,2],"bottom_right":"nan,1"})", "geo location bottom_right not in a valid format"},
      {R"({"location":5,"distance":"1km"})", "geo location not in a valid format"},
      {R"({"polygon_points":[[1,2],{"lat":1,"x":[true,"y"]}]})",
       "geo polygon point: map[lat:1 x:[true y]] is not in a valid format"},
      {R"({"polygon_points":5})",
       "cannot unmarshal number into GeoBoundingPolygonQuery.polygon_points of type []interface {}"},
      {R"({"match_all":{},"boost":"x"})", "cannot unmarshal string into MatchAllQuery.boost of type float64"},
      {R"({"ids":["a",1]})", "cannot unmarshal number into DocIDQuery.ids of type string"},
      {R"({"bool":"true"})", "cannot unmarshal string into BoolFieldQuery.bool of type bool"},
  };
  for (const auto& c : cases) {
    auto query = Parse(c.in);
    // Each input must already fail at Parse, before any validation.
    ASSERT_FALSE(query) << c.in;
    EXPECT_EQ(query.error().message(), c.message) << c.in;
  }
}

TEST_F(ParseQueryTest, Validation) {
  // An empty must conjunction still counts as a clause while a null must does not; a min of 1.9
  // passes with one disjunct, so it is not compared as 1.9 against the count; in the conjunction
  // the multi-phrase with one empty list passes and the message is the date range's, whose start
  // is the zero time and so counts as unset; 1677-12-01 and 2262-04-11T11:59:59Z are accepted
  // while 1600-01-01 and half a second past the end are not, though the written form drops
  // fractions; query-string syntax is checked only here.
  const struct {
    const char* in;
    const char* message;  // empty: valid
  } cases[] = {
      {R"({"must_not":{"disjuncts":[{"term":"a"}]}})", ""},
      {R"({"must":{"conjuncts":[]}})", ""},
      {R"({"must":null})", "boolean query must contain at least one must or should or not must clause"},
      // Clauses are checked before the boolean's own rule, must first.
      {R"({"must":{"conjuncts":[{"terms":[]}]},"should":{"disjuncts":[],"min":1}})",
       "phrase query must contain at least one term"},
      {R"({"should":{"disjuncts":[{"term":"a"}],"min":2}})",
       "disjunction query has fewer than the minimum number of clauses to satisfy"},
      {R"({"disjuncts":[{"term":"a"}],"min":1.9})", ""},
      {R"({"disjuncts":[],"min":1e300})", "disjunction query has fewer than the minimum number of clauses to satisfy"},
      {R"({"disjuncts":[{"terms":[]}]})", "phrase query must contain at least one term"},
      {R"({"conjuncts":[{"term":"a"},{"terms":[[]]},{"start":"0001-01-01T00:00:00Z"}]})", "must specify start or end"},
      {R"({"max":"","min":"","inclusive_min":true})", "term range query must specify min or max"},
      {R"({"end":"2020-01-01"})", ""},
      {R"({"start":"1677-12-01T00:00:00Z","end":"2262-04-11T11:59:59Z"})", ""},
      {R"({"start":"1600-01-01"})", "invalid/unsupported date range, start: 1600-01-01 00:00:00 +0000 UTC"},
      {R"({"start":"2000-01-01","end":"2262-04-11T11:59:59.5Z"})",
       "invalid/unsupported date range, end: 2262-04-11 11:59:59.5 +0000 UTC"},
      {R"({"query":"a"})", ""},
      {R"({"query":"a:"})", "syntax error"},
      {R"({"term":""})", ""},
  };
  for (const auto& c : cases) {
    auto query = Parse(c.in);
    ASSERT_TRUE(query) << c.in << ": " << query.error().message();
    const Status status = (*query)->Validate();
    // An empty expected message means the query must validate.
    if (*c.message == '\0') {
      EXPECT_TRUE(status) << c.in << ": " << status.error().message();
    } else {
      ASSERT_FALSE(status) << c.in;
      EXPECT_EQ(status.error().message(), c.message) << c.in;
    }
  }
  // JSON cannot give a numeric range with neither bound, since {"min":null} is an unknown query
  // type, so this rule is checked through the constructor.
  EXPECT_EQ(NumericRangeQuery(std::nullopt, std::nullopt, true, true).Validate().error().message(),
            "numeric range query must specify min or max");
}

// The JSON parser bounds nesting; a query nested that deep must read,
// check and write without running out of stack.
TEST_F(ParseQueryTest, MaximallyNestedQuery) {
  // Each level adds an object and an array, two depth levels, and the inner term object one more:
  // with a limit of 9, 4 levels give 2·4+1 = 9, and one more level would exceed it.
  const int levels = (kMaxJsonDepth - 1) / 2;
  std::string json;
  for (int i = 0; i < levels; ++i) json += R"({"conjuncts":[)";
  json += R"({"term":"a"})";
  for (int i = 0; i < levels; ++i) json += "]}";
  auto query = Parse(json);
  ASSERT_TRUE(query) << query.error().message();
  EXPECT_TRUE((*query)->Validate());
  // A conjunction writes only its conjuncts and the term query only its term, so the output
  // matches the input text byte for byte.
  EXPECT_EQ(Written(**query), json);
  // One level more is refused by the JSON parser.
  EXPECT_FALSE(Parse(R"({"conjuncts":[)" + json + "]}"));
}

}  // namespace
}  // namespace nimbo::search
