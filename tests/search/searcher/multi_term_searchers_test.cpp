// Searchers over many terms of one field, checked against brute force over
// a small generated corpus: the matching sets come from the corpus's own
// words and numbers, never from the index.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "numeric/prefix_coded.h"
#include "search/searcher/disjunction_searcher.h"
#include "search/searcher/fuzzy_searcher.h"
#include "search/searcher/levenshtein_distance.h"
#include "search/searcher/multi_term_searcher.h"
#include "search/searcher/numeric_range_searcher.h"
#include "search/searcher/regexp_searcher.h"
#include "search/searcher/term_prefix_searcher.h"
#include "search/searcher/term_range_searcher.h"
#include "search/searcher/term_searcher.h"
#include "plain_reader.h"
#include "test_index.h"

namespace nimbo::search {
namespace {

using testing::ByID;
using testing::IDs;
using Set = std::set<std::string>;

// 48 short words sharing prefixes and near-spellings: "ban", "ben", ...,
// "cox". The standard analyser keeps each as one term.
std::vector<std::string> vocabulary() {
  // Tails form the outer loop, so the order is ban, ben, bon, can, cen, con, then bar, ber, and so
  // on. The six "x" words come last, at indices 42 to 47.
  static const char* const heads[] = {"ba", "be", "bo", "ca", "ce", "co"};
  static const char* const tails[] = {"n", "r", "t", "rk", "rt", "nd", "ll", "x"};
  std::vector<std::string> words;
  for (const char* tail : tails) {
    for (const char* head : heads) words.push_back(std::string(head) + tail);
  }
  return words;
}

// One generated document: its ID, three body words and the value indexed under "num".
struct CorpusDoc {
  std::string id;
  std::vector<std::string> words;
  double number = 0;
};

// 60 documents of three words and a number each, spread over two batches
// (two segments). The numbers hold 5 and the next double after it,
// negatives, fractions and values far apart.
const std::vector<CorpusDoc>& corpus() {
  // Built once on first use. Later calls return the same vector, so every expectation sees the
  // same corpus.
  static const std::vector<CorpusDoc> docs = [] {
    const auto words = vocabulary();
    std::vector<CorpusDoc> out;
    for (size_t i = 0; i < 60; ++i) {
      // Documents 0 and 1 are 5 and the double just above it. The rest spread out, for example i =
      // 14 gives -20, i = 7 gives -28.75 and i = 2 gives -35 + 2e6 = 1999965.
      const double number = i == 0   ? 5
                            : i == 1 ? std::nextafter(5.0, 6.0)
                                     : (static_cast<double>(i) - 30) * 1.25 + static_cast<double>(i % 7) * 1e6;
      // IDs are zero-padded ("d07"), so byte order equals numeric order. Word indices are taken
      // mod 40, so cell, coll and every "x" word (bax ... cox) never reach the corpus. Queries on
      // them, such as "cex" or ".*x", must find nothing.
      out.push_back({fmt::format("d{:02}", i),
                     {words[(i * 5) % 40], words[(i * 11 + 3) % 40], words[(i * 17 + 7) % 40]},
                     number});
    }
    return out;
  }();
  return docs;
}

// Every distinct word of the corpus, in byte order.
std::vector<std::string> corpusTerms() {
  // The set removes duplicate words across documents and yields them in byte order.
  std::set<std::string> terms;
  for (const auto& doc : corpus()) terms.insert(doc.words.begin(), doc.words.end());
  return {terms.begin(), terms.end()};
}

template <typename Keep>
std::vector<std::string> termsWhere(Keep keep) {
  std::vector<std::string> out;
  for (const auto& t : corpusTerms()) {
    if (keep(t)) out.push_back(t);
  }
  return out;
}

// The textbook edit distance, for the expectations.
int editDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    }
  }
  return d[a.size()][b.size()];
}

// The documents holding at least one of `terms`.
Set holding(const std::vector<std::string>& terms) {
  const Set wanted(terms.begin(), terms.end());
  Set ids;
  for (const auto& doc : corpus()) {
    for (const auto& w : doc.words) {
      if (wanted.contains(w)) ids.insert(doc.id);
    }
  }
  return ids;
}

class MultiTermSearchersTest : public ::testing::Test {
 protected:
  // Documents are written in two batches of 30, flushed when the gathered batch reaches half the
  // corpus. This spreads the postings over two segments, so searchers must merge across them.
  static void SetUpTestSuite() {
    index_ = new testing::TestIndex();
    std::vector<std::pair<std::string, std::string>> batch;
    for (const auto& doc : corpus()) {
      std::string body;
      for (const auto& w : doc.words) body += (body.empty() ? "" : " ") + w;
      // The doubled braces are fmt escapes for the JSON object's own braces. The number is written
      // by fmt's default double formatting.
      batch.emplace_back(doc.id, fmt::format(R"({{"body":"{}","num":{}}})", body, doc.number));
      if (batch.size() == corpus().size() / 2) {
        index_->AddBatch(batch);
        batch.clear();
      }
    }
    index_->AddBatch(batch);
  }
  static void TearDownTestSuite() {
    delete index_;
    index_ = nullptr;
  }
  // Resets the global clause limit to 0 after each test. A limit set by one test must not reach
  // the next, because the setting is process-wide.
  void TearDown() override { SetDisjunctionMaxClauseCount(0); }

  static index::IndexReader& reader() { return index_->Reader(); }
  // The engine's reader, and the same without its dictionary
  // capabilities.
  static std::vector<std::pair<const char*, index::IndexReader*>> readers() {
    // Made once and kept for the whole run, wrapping the engine reader. The "plain" entry
    // exercises the paths taken when dictionary features are unavailable.
    static testing::PlainReader plain(reader());
    return {{"engine", &reader()}, {"plain", &plain}};
  }
  // The documents a searcher built by `build` matches, or its error.
  template <typename Build>
  static Result<Set> matched(Build build) {
    NIMBO_ASSIGN_OR_RETURN(auto searcher, build());
    return IDs(drain(*searcher));
  }
  static std::vector<testing::Hit> drain(Searcher& searcher) { return testing::Drain(reader(), searcher); }

  static testing::TestIndex* index_;
};

testing::TestIndex* MultiTermSearchersTest::index_ = nullptr;

const SearcherOptions kUnscored{.Score = "none"};

// The multi-term searcher is compared hit by hit with a disjunction (minimum 0) of single term
// searchers at the same boost 2. "cex" and "absent" are not in the corpus and so add no hits. An
// empty term list must match nothing.
TEST_F(MultiTermSearchersTest, MultiTermScoresAsTheDisjunctionOfItsTerms) {
  const std::vector<std::string> terms = {"ban", "cex", "bort", "absent"};
  auto searcher = testing::Built(NewMultiTermSearcher(reader(), terms, "body", 2, {}, true));
  SearcherList reference;
  for (const auto& t : terms) reference.push_back(testing::Built(NewTermSearcher(reader(), t, "body", 2, {})));
  auto expected = ByID(drain(*testing::Built(NewDisjunctionSearcher(reader(), std::move(reference), 0, {}))));
  const auto hits = drain(*searcher);
  EXPECT_EQ(IDs(hits), holding(terms));
  for (const auto& hit : hits) EXPECT_DOUBLE_EQ(hit.score, expected[hit.id].score) << hit.id;
  EXPECT_TRUE(drain(*testing::Built(NewMultiTermSearcher(reader(), {}, "body", 1, {}, true))).empty());
}

TEST_F(MultiTermSearchersTest, ClauseLimit) {
  const auto words = vocabulary();
  // The first 11 vocabulary words: ban, ben, bon, can, cen, con, bar, ber, bor, car, cer.
  const std::vector<std::string> eleven(words.begin(), words.begin() + 11);
  SetDisjunctionMaxClauseCount(10);
  struct Case {
    const char* name;
    SearcherOptions options;
    bool limit;
    bool fails;
  };
  const Case cases[] = {
      {"scored, limited", {}, true, true},
      {"locations, unscored, limited", {.IncludeTermVectors = true, .Score = "none"}, true, true},
      {"scored, unlimited", {}, false, false},
      {"unscored folds instead of failing", kUnscored, true, false},
  };
  // A scored build of 11 terms is refused under limit 10, and so is an unscored build that wants
  // term vectors. It succeeds when the limit flag is off, or when scoring is off and no locations
  // are wanted, since those terms fold instead.
  for (const auto& c : cases) {
    auto built = NewMultiTermSearcher(reader(), eleven, "body", 1, c.options, c.limit);
    ASSERT_EQ(!built, c.fails) << c.name;
    if (c.fails) {
      EXPECT_EQ(built.error().message(), "TooManyClauses over field: `body` [11 > maxClauseCount, which is set to 10]")
          << c.name;
      continue;
    }
    EXPECT_EQ(IDs(drain(**built)), holding(eleven)) << c.name;
  }
  const std::vector<std::string> ten(words.begin(), words.begin() + 10);
  // Exactly 10 terms at limit 10 are accepted, so only a count above the limit is refused.
  EXPECT_TRUE(NewMultiTermSearcher(reader(), ten, "body", 1, {}, true));
}

TEST_F(MultiTermSearchersTest, UnscoredTermsFoldIntoOnePostingsList) {
  const auto words = vocabulary();
  // 24 vocabulary words plus one absent term, 25 in all.
  std::vector<std::string> terms(words.begin() + 3, words.begin() + 27);
  terms.push_back("absent");
  // The engine unions all 25 terms in one pass; without that, past the
  // limit the terms fold in batches: 10, 10 and 5 of them; a limit of 1
  // makes a lone first batch; 24 leaves a last batch of one term beside
  // the combined list.
  for (const auto& [name, r] : readers()) {
    for (const size_t limit : {0u, 10u, 1u, 24u}) {
      SetDisjunctionMaxClauseCount(limit);
      auto searcher = testing::Built(NewMultiTermSearcher(*r, terms, "body", 1, kUnscored, true));
      // Whatever the limit and whichever reader, the unscored terms end up as a single
      // TermSearcher over the combined postings.
      EXPECT_NE(dynamic_cast<TermSearcher*>(searcher.get()), nullptr) << name << ": not folded at limit " << limit;
      EXPECT_EQ(IDs(drain(*searcher)), holding(terms)) << name << ", limit " << limit;
    }
  }
}

// a is written again with a different body. Its old postings for "ban" must be skipped in both the
// unscored folded path and the scored path.
TEST(MultiTermSearcher, LeavesOutReplacedDocuments) {
  testing::TestIndex index;
  index.AddBatch({{"a", R"({"body":"ban"})"}, {"b", R"({"body":"bar"})"}, {"c", R"({"body":"bat"})"}});
  // The first segment still holds a's old terms, now deleted there.
  index.Add("a", R"({"body":"cox"})");
  for (const auto& options : {kUnscored, SearcherOptions{}}) {
    auto searcher = testing::Built(NewMultiTermSearcher(index.Reader(), {"ban", "bar", "bat"}, "body", 1, options, true));
    EXPECT_EQ(IDs(testing::Drain(index.Reader(), *searcher)), (Set{"b", "c"})) << options.Score;
  }
}


TEST_F(MultiTermSearchersTest, PrefixMatchesTheTermsThatStartWithIt) {
  // The empty prefix matches every corpus term. "z" matches none, and "ban" and "bart" are whole
  // words acting as prefixes.
  for (const std::string prefix : {"b", "ca", "ban", "bart", "z", ""}) {
    const auto expected = holding(termsWhere([&](const std::string& t) { return t.starts_with(prefix); }));
    auto ids = matched([&] { return NewTermPrefixSearcher(reader(), prefix, "body", 1, {}); });
    ASSERT_TRUE(ids) << prefix << ": " << ids.error().message();
    EXPECT_EQ(*ids, expected) << "prefix " << prefix;
  }
  // Under limit 10 the prefix "b" is refused whether scored or not. The message reports 11 terms
  // against the limit.
  SetDisjunctionMaxClauseCount(10);
  for (const auto& options : {SearcherOptions{}, kUnscored}) {
    auto refused = NewTermPrefixSearcher(reader(), "b", "body", 1, options);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "TooManyClauses over field: `body` [11 > maxClauseCount, which is set to 10]");
  }
}

TEST_F(MultiTermSearchersTest, TermRangeMatchesTheTermsBetweenItsBounds) {
  using Bound = std::optional<std::string>;
  const struct {
    Bound min, max;
    std::optional<bool> inclusiveMin, inclusiveMax;
  } cases[] = {
      {"be", "cen", {}, {}},
      {"ban", "bex", {}, true},
      {"ban", "bex", false, false},
      // No max: everything after min, min itself left out.
      {"bort", {}, false, {}},
      {{}, "bo", {}, true},
      {"cat", "cat", true, true},
      {"cat", "cat", true, false},
      {"cat", "cat", false, true},
      {"zz", {}, {}, {}},
  };
  for (const auto& c : cases) {
    // When a bound's flag is left unset, the expectation treats min as inclusive and max as
    // exclusive.
    const bool inclusiveMin = c.inclusiveMin.value_or(true);
    const bool inclusiveMax = c.inclusiveMax.value_or(false);
    const auto expected = holding(termsWhere([&](const std::string& t) {
      const bool aboveMin = !c.min || (inclusiveMin ? t >= *c.min : t > *c.min);
      const bool belowMax = !c.max || (inclusiveMax ? t <= *c.max : t < *c.max);
      return aboveMin && belowMax;
    }));
    // Converts an absent bound to nullopt and otherwise hands the searcher a view of the string.
    const auto view = [](const Bound& b) { return b ? std::optional<std::string_view>(*b) : std::nullopt; };
    auto ids = matched([&] {
      return NewTermRangeSearcher(reader(), view(c.min), view(c.max), c.inclusiveMin, c.inclusiveMax, "body", 1, {});
    });
    ASSERT_TRUE(ids) << ids.error().message();
    EXPECT_EQ(*ids, expected) << c.min.value_or("-") << " .. " << c.max.value_or("-");
  }
}

TEST_F(MultiTermSearchersTest, RegexpMatchesWholeTerms) {
  for (const auto& [name, r] : readers()) {
    // Patterns must match whole terms. "o", "b+" and "ban" therefore match only terms equal to the
    // whole pattern's language, and "o" and "b+" match none.
    for (const std::string pattern : {"b.*", "c[aeo]r.*", "ba(n|r)", "ban", "cart", ".*x", "b+", "o", "(?i)BAN"}) {
      const RE2 re(pattern);
      const auto expected = holding(termsWhere([&](const std::string& t) { return RE2::FullMatch(t, re); }));
      auto ids = matched([&] { return NewRegexpStringSearcher(*r, pattern, "body", 1, {}); });
      // The engine's automaton knows no case folding flags.
      if (!ids && std::string_view(name) == "engine" && pattern.starts_with("(?i)")) continue;
      ASSERT_TRUE(ids) << name << " " << pattern << ": " << ids.error().message();
      EXPECT_EQ(*ids, expected) << name << " " << pattern;
    }
    // An unbalanced pattern is a build error on both readers.
    EXPECT_FALSE(NewRegexpStringSearcher(*r, "(b", "body", 1, {})) << name;
  }
}

TEST_F(MultiTermSearchersTest, RegexpPastTheLimit) {
  const std::string pattern = "[bc][aeo](n|r|t|rk)|ball";  // 25 of the corpus's terms
  ASSERT_EQ(termsWhere([&](const std::string& t) { return RE2::FullMatch(t, RE2(pattern)); }).size(), 25u);
  SetDisjunctionMaxClauseCount(10);
  // The engine's terms fold in batches when nothing is scored ...
  auto folded = NewRegexpStringSearcher(reader(), pattern, "body", 1, kUnscored);
  // Folding merges all 25 terms' postings, so the result is the full brute-force set despite the
  // limit.
  ASSERT_TRUE(folded) << folded.error().message();
  EXPECT_EQ(IDs(drain(**folded)), holding(termsWhere([&](const std::string& t) {
              return RE2::FullMatch(t, RE2(pattern));
            })));
  // ... and are refused otherwise; a scan here stops at the 11th term.
  const struct {
    index::IndexReader* reader;
    SearcherOptions options;
    const char* message;
  } refused[] = {
      {&reader(), {}, "TooManyClauses over field: `body` [25 > maxClauseCount, which is set to 10]"},
      {readers()[1].second, kUnscored, "TooManyClauses over field: `body` [11 > maxClauseCount, which is set to 10]"},
  };
  for (const auto& c : refused) {
    auto built = NewRegexpStringSearcher(*c.reader, pattern, "body", 1, c.options);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error().message(), c.message);
  }
}

TEST_F(MultiTermSearchersTest, FuzzyMatchesTermsWithinTheEditDistance) {
  const struct {
    std::string term;
    int prefix;
    int fuzziness;
  } cases[] = {
      {"ban", 0, 1}, {"bart", 0, 2}, {"cox", 2, 1}, {"ber", 0, 0}, {"bex", 1, 2}, {"zzzz", 0, 2}, {"rk", 0, 2},
  };
  for (const auto& [name, r] : readers()) {
    for (const auto& c : cases) {
      const auto terms = termsWhere([&](const std::string& t) {
        // The first prefix characters must match exactly, and the rest must lie within the edit
        // distance. For example "rk" with fuzziness 2 reaches four-letter words ending in "rk" by
        // two insertions.
        return t.starts_with(c.term.substr(0, c.prefix)) && editDistance(c.term, t) <= c.fuzziness;
      });
      auto ids = matched([&] { return NewFuzzySearcher(*r, c.term, c.prefix, c.fuzziness, "body", 1, {}); });
      ASSERT_TRUE(ids) << name << " " << c.term << ": " << ids.error().message();
      EXPECT_EQ(*ids, holding(terms)) << name << " " << c.term << " prefix " << c.prefix << " fuzziness "
                                      << c.fuzziness;
    }
    const auto fails = [&](int fuzziness) {
      auto built = NewFuzzySearcher(*r, "ban", 0, fuzziness, "body", 1, {});
      return built ? std::string() : built.error().message();
    };
    // Fuzziness must lie in 0 to 2. Both bounds are checked on each reader with their exact
    // messages.
    EXPECT_EQ(fails(3), "fuzziness exceeds max (2)") << name;
    EXPECT_EQ(fails(-1), "invalid fuzziness, negative") << name;
  }
}

// Within the bound the distance is exact; past it the answer says so,
// either flagged or as a distance above the bound.
TEST(LevenshteinDistance, ExactWithinTheBound) {
  const struct {
    const char* a;
    const char* b;
    int max;
  } cases[] = {
      {"", "", 0},         {"abc", "abc", 1},  {"kitten", "sitting", 3}, {"kitten", "sitting", 2},
      {"", "ab", 2},       {"ab", "", 2},      {"a", "abcd", 2},         {"abcd", "dcba", 4},
      {"ab", "ba", 1},     {"ba", "cba", 1},   {"flaw", "lawn", 2},      {"abcdef", "azcdxf", 1},
  };
  // The reused row starts with one slot, so every case must grow it.
  std::vector<int> row(1);  // too short, so it must grow
  for (const auto& c : cases) {
    const int exact = editDistance(c.a, c.b);
    const BoundedDistance d = LevenshteinDistanceMaxReuseSlice(c.a, c.b, c.max, row);
    if (exact <= c.max) {
      EXPECT_FALSE(d.exceeded) << c.a << " / " << c.b << " max " << c.max;
      EXPECT_EQ(d.distance, exact) << c.a << " / " << c.b << " max " << c.max;
    } else {
      // Past the bound no exact distance is required: the result is either flagged or larger than
      // max.
      EXPECT_TRUE(d.exceeded || d.distance > c.max) << c.a << " / " << c.b << " max " << c.max;
    }
  }
}

TEST_F(MultiTermSearchersTest, NumericRangeMatchesTheNumbersBetweenItsBounds) {
  using Bound = std::optional<double>;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const struct {
    Bound min, max;
    std::optional<bool> inclusiveMin, inclusiveMax;
  } cases[] = {
      {{}, {}, {}, {}},
      // An exclusive 5 leaves out 5 but not the next double.
      {5, {}, false, {}},
      {5, 5, true, true},
      {5, 5, true, false},
      {{}, 5, {}, true},
      {-20, 1e6, {}, {}},
      {-1.25, 3e6, false, true},
      {-kInf, 0, {}, {}},
      {1e7, {}, {}, {}},
  };
  for (const auto& [name, r] : readers()) {
    for (const auto& c : cases) {
      const bool inclusiveMin = c.inclusiveMin.value_or(true);
      const bool inclusiveMax = c.inclusiveMax.value_or(false);
      Set expected;
      for (const auto& doc : corpus()) {
        // Expected IDs come straight from the generated numbers under the same default
        // inclusiveness as the term range test.
        const bool aboveMin = !c.min || (inclusiveMin ? doc.number >= *c.min : doc.number > *c.min);
        const bool belowMax = !c.max || (inclusiveMax ? doc.number <= *c.max : doc.number < *c.max);
        if (aboveMin && belowMax) expected.insert(doc.id);
      }
      auto ids = matched([&] {
        return NewNumericRangeSearcher(*r, c.min, c.max, c.inclusiveMin, c.inclusiveMax, "num", 1, {});
      });
      ASSERT_TRUE(ids) << name << ": " << ids.error().message();
      EXPECT_EQ(*ids, expected) << name << " " << (c.min ? *c.min : -kInf) << " .. " << (c.max ? *c.max : kInf);
    }
  }
  // A field with no numeric terms yields an empty match, not an error.
  EXPECT_TRUE(matched([] { return NewNumericRangeSearcher(reader(), 5, 5, {}, {}, "absent", 1, {}); })->empty());
}

// The runs of a split cover [min, max] exactly, without gaps or overlaps,
// in ascending term order.
TEST(SplitInt64Range, CoversTheRangeExactly) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const std::pair<int64_t, int64_t> cases[] = {
      {0, 0}, {5, 5}, {1, 15}, {0, 16}, {-17, 300}, {123456789, 987654321}, {-1, 0}, {kMin, kMax}, {kMin, 0},
      {kMax - 3, kMax}, {0x7FF0000000000000, 0x7FF0000000001234},
  };
  for (const auto& [min, max] : cases) {
    // Splits [min, max] into prefix-coded term runs at precision step 4.
    const termRanges ranges = splitInt64Range(min, max, 4);
    ASSERT_FALSE(ranges.empty()) << min << " .. " << max;
    std::vector<std::pair<int64_t, int64_t>> covered;
    for (size_t i = 0; i < ranges.size(); ++i) {
      if (i > 0) {
        EXPECT_LT(ranges[i - 1].endTerm, ranges[i].startTerm) << min << " .. " << max;
      }
      EXPECT_LE(ranges[i].startTerm, ranges[i].endTerm);
      // Each run's start term holds a value with its low shift bits cleared. ORing (1 << shift) -
      // 1 into the end term's value gives the last number that run covers, for example a shift of
      // 4 and end value 0x10 gives 0x1F.
      const unsigned shift = *numeric::PrefixCodedShift(ranges[i].startTerm);
      const int64_t lo = *numeric::PrefixCodedInt64(ranges[i].startTerm);
      const auto hi = static_cast<int64_t>(static_cast<uint64_t>(*numeric::PrefixCodedInt64(ranges[i].endTerm)) |
                                           ((uint64_t{1} << shift) - 1));
      covered.emplace_back(lo, hi);
    }
    // After sorting by lower bound, each run must begin one past the previous run's end. The first
    // must start at min and the last must end at max.
    std::sort(covered.begin(), covered.end());
    EXPECT_EQ(covered.front().first, min);
    EXPECT_EQ(covered.back().second, max);
    for (size_t i = 1; i < covered.size(); ++i) {
      EXPECT_EQ(covered[i].first - 1, covered[i - 1].second) << min << " .. " << max << " run " << i;
    }
  }
  // An inverted range (min above max) splits into no runs at all.
  EXPECT_TRUE(splitInt64Range(2, 1, 4).empty());
}

}  // namespace
}  // namespace nimbo::search
