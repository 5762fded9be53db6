// Searching through the server: every query type that has a searcher
// answers the right documents, bad requests answer 400 with their message,
// and a restart keeps what was searchable.

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <memory>
#include <string>
#include <vector>

#include "explorer_process.h"
#include "http_client.h"

namespace nimbo::e2e {
namespace {

// title's en analyzer stems words and drops stop words, as the cases below expect; kind uses the
// keyword analyzer, so each whole value is a single term; inStock and pages give a boolean and a
// number field.
constexpr char kMapping[] =
    R"({"default_mapping":{"properties":{)"
    R"("title":{"fields":[{"type":"text","analyzer":"en","store":true,"index":true,"include_term_vectors":true}]},)"
    R"("kind":{"fields":[{"type":"text","analyzer":"keyword","store":true,"index":true,"docvalues":true}]},)"
    R"("inStock":{"fields":[{"type":"boolean","store":true,"index":true}]},)"
    R"("pages":{"fields":[{"type":"number","store":true,"index":true,"docvalues":true}]}}}})";

// Each test starts a fresh explorer and loads the same four books: two novels and two guides, with
// 635, 474, 120 and 88 pages.
class SearchE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    explorer_ = std::make_unique<ExplorerProcess>(std::vector<std::string>{"-dataDir", data_.path()});
    ASSERT_TRUE(explorer_->Running()) << explorer_->Stderr();
    put("/api/books", kMapping);
    put("/api/books/moby", R"({"title":"Moby Dick, or the Whale","kind":"novel","inStock":true,"pages":635})");
    put("/api/books/emma", R"({"title":"Emma","kind":"novel","inStock":false,"pages":474})");
    put("/api/books/whales", R"({"title":"Whales of the World","kind":"guide","inStock":true,"pages":120})");
    put("/api/books/dick", R"({"title":"The Dick Whale Tales","kind":"guide","inStock":false,"pages":88})");
  }

  // An ASSERT inside a void helper returns only from the helper; the test records the failure and
  // keeps going.
  void put(const std::string& target, const std::string& body) {
    const HttpReply reply = Fetch(explorer_->port(), "PUT", target, body);
    ASSERT_EQ(reply.status, 200) << target << ": " << reply.body;
  }
  HttpReply search(const std::string& body) { return Fetch(explorer_->port(), "POST", "/api/books/_search", body); }

  // The IDs the query matches, sorted.
  std::vector<std::string> matches(const std::string& query) {
    // A size of 100 exceeds the four documents, so every match fits in one page; doubled braces
    // are fmt's literal braces.
    const HttpReply reply = search(fmt::format(R"({{"query":{},"size":100}})", query));
    EXPECT_EQ(reply.status, 200) << query << ": " << reply.body;
    std::vector<std::string> ids;
    if (reply.status != 200) return ids;
    const auto result = boost::json::parse(reply.body);
    for (const auto& hit : result.at("hits").as_array()) ids.emplace_back(hit.at("id").as_string());
    // total_hits can equal the number of returned hits only because every match fits in the page.
    EXPECT_EQ(result.at("total_hits").to_number<uint64_t>(), ids.size()) << query;
    // Sorting discards the score order, so results compare as sets.
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  TempDir data_;
  std::unique_ptr<ExplorerProcess> explorer_;
};

using Ids = std::vector<std::string>;

TEST_F(SearchE2ETest, EveryQueryTypeFindsItsDocuments) {
  // Example for min 3: dick has "dick" and "whale" in its title and "guide" in kind, three
  // clauses; moby and whales reach only two. A phrase of just "the" matches nothing because the
  // analyzer drops the word.
  const std::vector<std::pair<std::string, Ids>> cases = {
      {R"({"term":"whale","field":"title"})", {"dick", "moby", "whales"}},
      {R"({"match":"the whales","field":"title"})", {"dick", "moby", "whales"}},
      {R"({"match":"moby whale","field":"title","operator":"and"})", {"moby"}},
      {R"({"match_phrase":"dick whale","field":"title"})", {"dick"}},
      {R"({"match_phrase":"the","field":"title"})", {}},
      {R"({"terms":["mobi","dick"],"field":"title"})", {"moby"}},  // terms are exact: "moby" stems to "mobi"
      {R"({"terms":[["mobi","whale"],["dick","tale"]],"field":"title"})", {"dick", "moby"}},
      {R"({"bool":true,"field":"inStock"})", {"moby", "whales"}},
      {R"({"ids":["emma","nobody"]})", {"emma"}},
      {R"({"match_all":{}})", {"dick", "emma", "moby", "whales"}},
      {R"({"match_none":{}})", {}},
      {R"({"conjuncts":[{"term":"novel","field":"kind"},{"bool":true,"field":"inStock"}]})", {"moby"}},
      {R"({"disjuncts":[{"term":"emma","field":"title"},{"term":"world","field":"title"}]})", {"emma", "whales"}},
      {R"({"disjuncts":[{"term":"dick","field":"title"},{"term":"whale","field":"title"},)"
       R"({"term":"guide","field":"kind"}],"min":3})",
       {"dick"}},
      {R"({"must":{"conjuncts":[{"term":"whale","field":"title"}]},)"
       R"("must_not":{"disjuncts":[{"term":"guide","field":"kind"}]}})",
       {"moby"}},
      {R"({"must_not":{"disjuncts":[{"term":"novel","field":"kind"}]}})", {"dick", "whales"}},
      {R"({"should":{"disjuncts":[{"term":"emma","field":"title"}]}})", {"emma"}},
  };
  // Each failure prints its query so the case can be found.
  for (const auto& [query, expected] : cases) EXPECT_EQ(matches(query), expected) << query;
}

TEST_F(SearchE2ETest, QueryStringsFindTheirDocuments) {
  // In query strings, + marks a must clause, - a must_not clause, ^2 a boost and escaped quotes a
  // phrase. Word order counts in a phrase, so the reversed one matches nothing.
  const std::vector<std::pair<std::string, Ids>> cases = {
      {"title:whale", {"dick", "moby", "whales"}},
      {"title:Whales", {"dick", "moby", "whales"}},
      {"title:emma title:world", {"emma", "whales"}},
      {"+title:dick +title:whale", {"dick", "moby"}},
      {"+title:whale -kind:guide", {"moby"}},
      {"-kind:novel", {"dick", "whales"}},
      {"kind:novel^2 title:world", {"emma", "moby", "whales"}},
      {R"(title:\"dick whale\")", {"dick"}},
      {R"(title:\"whale dick\")", {}},
      // The stop word's clause matches nothing and is left out of the must
      // clauses rather than emptying the result.
      {"+title:the +title:emma", {"emma"}},
      {"+title:the", {}},
      {"", {}},
  };
  for (const auto& [text, expected] : cases) {
    // Each text becomes a query-string query; the escaped quotes in the phrase cases keep the JSON
    // valid.
    EXPECT_EQ(matches(R"({"query":")" + text + R"("})"), expected) << text;
  }
}

TEST_F(SearchE2ETest, MultiTermQueriesFindTheirDocuments) {
  // The ranges show the defaults: min 100 with inclusive_max 474 gives whales (120) and emma (474)
  // but not dick (88) or moby (635); min "g" to max "novel" takes "guide" and leaves "novel" out,
  // so max is exclusive by default. Fuzziness 1 lets "wale" match "whale".
  const std::vector<std::pair<std::string, Ids>> cases = {
      {R"({"prefix":"wh","field":"title"})", {"dick", "moby", "whales"}},
      {R"({"regexp":"^t.le","field":"title"})", {"dick"}},
      {R"({"wildcard":"n*l","field":"kind"})", {"emma", "moby"}},
      {R"({"term":"wale","fuzziness":1,"field":"title"})", {"dick", "moby", "whales"}},
      {R"({"match":"wale emmma","fuzziness":1,"field":"title"})", {"dick", "emma", "moby", "whales"}},
      {R"({"min":100,"max":474,"inclusive_max":true,"field":"pages"})", {"emma", "whales"}},
      {R"({"min":"g","max":"novel","field":"kind"})", {"dick", "whales"}},
      {R"({"query":"pages:>=474"})", {"emma", "moby"}},
      {R"({"query":"title:wh* -kind:guide"})", {"moby"}},
      {R"({"query":"kind:/nov.*/"})", {"emma", "moby"}},
      {R"({"query":"title:wale~1"})", {"dick", "moby", "whales"}},
  };
  for (const auto& [query, expected] : cases) EXPECT_EQ(matches(query), expected) << query;
}

TEST_F(SearchE2ETest, ResultCarriesScoresSortValuesAndStoredFields) {
  // "-pages" sorts in descending order, so moby (635) comes before emma (474).
  const HttpReply reply =
      search(R"({"query":{"term":"novel","field":"kind"},"sort":["-pages"],"fields":["title","pages"]})");
  ASSERT_EQ(reply.status, 200) << reply.body;
  const auto result = boost::json::parse(reply.body);
  const auto& hits = result.at("hits").as_array();
  ASSERT_EQ(hits.size(), 2u) << reply.body;
  EXPECT_EQ(hits[0].at("id"), "moby");
  EXPECT_EQ(hits[0].at("index"), "books");
  EXPECT_EQ(hits[0].at("fields"), boost::json::parse(R"({"pages":635,"title":"Moby Dick, or the Whale"})"));
  EXPECT_EQ(hits[0].at("sort").as_array().size(), 1u);
  EXPECT_EQ(hits[1].at("id"), "emma");
  // status counts the indexes searched; here there is one.
  EXPECT_EQ(result.at("status"), boost::json::parse(R"({"total":1,"failed":0,"successful":1})"));
  EXPECT_GT(result.at("max_score").to_number<double>(), 0);
}

TEST_F(SearchE2ETest, FacetsCountOverTheMatches) {
  // size 0 asks for facets only. "whale" matches dick, moby and whales: kinds counts guide 2 and
  // novel 1, and with size 1 only guide is listed while novel goes into other. Among pages, 88 and
  // 120 are short and 635 is long.
  const HttpReply reply = search(
      R"({"query":{"term":"whale","field":"title"},"size":0,"facets":{"kinds":{"field":"kind","size":1},)"
      R"("length":{"field":"pages","size":5,"numeric_ranges":[{"name":"short","max":200},{"name":"long","min":200}]}}})");
  ASSERT_EQ(reply.status, 200) << reply.body;
  const auto result = boost::json::parse(reply.body);
  EXPECT_EQ(result.at("facets"),
            boost::json::parse(R"({"kinds":{"field":"kind","total":3,"missing":0,"other":1,)"
                               R"("terms":[{"term":"guide","count":2}]},)"
                               R"("length":{"field":"pages","total":3,"missing":0,"other":0,"numeric_ranges":[)"
                               R"({"name":"short","max":200,"count":2},{"name":"long","min":200,"count":1}]}})"));
}

TEST_F(SearchE2ETest, AliasesSearchTheirMembersAndAreDeletedAlone) {
  put("/api/magazines", kMapping);
  put("/api/magazines/wired", R"({"title":"Whale songs","kind":"magazine","pages":90})");
  put("/api/magazines/mad", R"({"title":"Mad","kind":"magazine","pages":50})");
  const int port = explorer_->port();
  auto aliasAction = [&](const std::string& body) { return Fetch(port, "POST", "/api/_aliases", body); };

  // The alias all covers both indexes.
  HttpReply created = aliasAction(R"({"alias":"all","add":["books","magazines"]})");
  ASSERT_EQ(created.status, 200) << created.body;
  EXPECT_EQ(created.body, "{\"status\":\"ok\"}\n");
  HttpReply found = Fetch(port, "POST", "/api/all/_search",
                          R"({"query":{"term":"whale","field":"title"},"sort":["-pages"],"fields":["kind"]})");
  ASSERT_EQ(found.status, 200) << found.body;
  auto result = boost::json::parse(found.body);
  // Four hits, three books and wired, from the two member indexes.
  EXPECT_EQ(result.at("total_hits"), 4);
  EXPECT_EQ(result.at("status"), boost::json::parse(R"({"total":2,"failed":0,"successful":2})"));
  std::vector<std::string> order;
  for (const auto& hit : result.at("hits").as_array()) {
    order.push_back(std::string(hit.at("index").as_string()) + "/" + std::string(hit.at("id").as_string()));
  }
  // Sorted by -pages across both indexes: moby 635, whales 120, wired 90, dick 88.
  EXPECT_EQ(order, (std::vector<std::string>{"books/moby", "books/whales", "magazines/wired", "books/dick"}));
  // An alias has no mapping of its own.
  EXPECT_EQ(boost::json::parse(Fetch(port, "GET", "/api/all").body).at("mapping"), nullptr);
  // The count sums the members: four books plus two magazines is 6.
  EXPECT_EQ(boost::json::parse(Fetch(port, "GET", "/api/all/_count").body).at("count"), 6);

  const std::vector<std::pair<std::string, std::string>> refused = {
      {R"({"alias":"fresh","remove":["books"]})", "cannot remove indexes from a new alias"},
      {R"({"alias":"books","add":["magazines"]})", "'books' is not an alias"},
      {R"({"alias":"all","add":["books"],"remove":["nothing"]})", "index named 'nothing' does not exist"},
      {R"({"alias":"all","add":["all"]})", "alias 'all' cannot contain itself through 'all'"},
  };
  for (const auto& [body, message] : refused) {
    const HttpReply reply = aliasAction(body);
    EXPECT_EQ(reply.status, 400) << body;
    EXPECT_EQ(reply.body, "error updating alias: " + message + "\n") << body;
  }
  // The refused actions changed nothing; this one leaves the books alone.
  ASSERT_EQ(aliasAction(R"({"alias":"all","remove":["magazines"]})").status, 200);
  // With magazines removed, the alias counts only the four books.
  EXPECT_EQ(boost::json::parse(Fetch(port, "GET", "/api/all/_count").body).at("count"), 4);

  // Deleting the alias leaves its members: the books still match and magazines keeps its two
  // documents.
  const HttpReply deleted = Fetch(port, "DELETE", "/api/all");
  EXPECT_EQ(deleted.status, 200) << deleted.body;
  EXPECT_EQ(Fetch(port, "GET", "/api/all").status, 404);
  EXPECT_EQ(matches(R"({"term":"whale","field":"title"})"), (Ids{"dick", "moby", "whales"}));
  EXPECT_EQ(boost::json::parse(Fetch(port, "GET", "/api/magazines/_count").body).at("count"), 2);
}

TEST_F(SearchE2ETest, BadRequestsAnswerTheirMessages) {
  struct Case {
    std::string body;
    int status;
    std::string message;
  };
  // Errors from decoding the request read "error parsing query"; errors from checking the built
  // query read "error validating query".
  const std::vector<Case> cases = {
      {"not json", 400, "error parsing query: invalid character 'n' at offset 0"},
      {R"({"query":{"nothing":1}})", 400, "error parsing query: unknown query type"},
      {R"({"query":{"match_all":{}},"sort":[{"by":"field"}]})", 400,
       "error parsing query: search sort mode field must specify field"},
      {R"({"query":{"must":{"term":"a"}}})", 400, "error parsing query: must clause must be conjunction"},
      {R"({"query":{"terms":[]}})", 400, "error validating query: phrase query must contain at least one term"},
      {R"({"query":{"query":"title:"}})", 400, "error validating query: syntax error"},
      {R"({"query":{"query":"   "}})", 400, "error validating query: syntax error"},
      {R"({"query":{"query":"title:\"open"}})", 400, "error validating query: parse error: unterminated quote"},
      {R"({"query":{"query":"whale^x"}})", 400,
       R"(error validating query: parse error: invalid boost value: parsing "x": invalid syntax)"},
      {R"({"query":{"match_all":{}},"size":1e12})", 400,
       "error parsing query: cannot unmarshal number 1000000000000 into SearchRequest.size of type int"},
  };
  for (const auto& c : cases) {
    const HttpReply reply = search(c.body);
    EXPECT_EQ(reply.status, c.status) << c.body << ": " << reply.body;
    EXPECT_EQ(reply.body, c.message + "\n") << c.body;
  }
  // A huge page is refused by nothing and allocates only what it returns.
  const HttpReply huge = search(R"({"query":{"match_all":{}},"size":2000000000,"from":2000000000})");
  // from two billion lies past all four documents, so the page comes back empty with status 200.
  EXPECT_EQ(huge.status, 200) << huge.body;
  const HttpReply missing = Fetch(explorer_->port(), "POST", "/api/nobooks/_search", R"({"query":{"match_all":{}}})");
  // A search on an index that does not exist answers 404.
  EXPECT_EQ(missing.status, 404);
}

TEST_F(SearchE2ETest, DeepNestingIsRefusedWithoutCrashing) {
  std::string query = R"({"term":"whale","field":"title"})";
  // Wraps the term query in 300 levels of conjuncts.
  for (int i = 0; i < 300; ++i) query = R"({"conjuncts":[)" + query + "]}";
  const HttpReply reply = search(R"({"query":)" + query + "}");
  // Only the first 200 bytes of the body are printed on failure.
  EXPECT_EQ(reply.status, 400) << reply.body.substr(0, 200);
  // The server must still be running and must answer an ordinary query afterwards.
  EXPECT_TRUE(explorer_->Running());
  EXPECT_EQ(matches(R"({"term":"emma","field":"title"})"), Ids{"emma"});
}

TEST_F(SearchE2ETest, DocumentsStaySearchableAcrossARestart) {
  // A new process on the same data_ directory, which outlives the stopped explorer, must find what
  // the first one wrote.
  explorer_->Kill(SIGTERM);
  explorer_ = std::make_unique<ExplorerProcess>(std::vector<std::string>{"-dataDir", data_.path()});
  ASSERT_TRUE(explorer_->Running()) << explorer_->Stderr();
  EXPECT_EQ(matches(R"({"match":"whale","field":"title"})"), (Ids{"dick", "moby", "whales"}));
}

}  // namespace
}  // namespace nimbo::e2e
