// Filters that drop, split or add tokens, and the filter types' errors.
#include <algorithm>
#include <map>

#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "filter_test_util.h"

namespace nimbo::analysis::testing {
namespace {

using StreamFiltersTest = FilterTest;

// A snapshot of the token fields these tests compare. KeyWord is left out and checked directly
// where needed. The defaulted == compares all five members.
struct Piece {
  std::string term;
  int64_t position, start, end;
  TokenType type;
  bool operator==(const Piece&) const = default;
};

std::vector<Piece> Pieces(const TokenStream& stream) {
  std::vector<Piece> pieces;
  for (const Token& t : stream) pieces.push_back({t.Term, t.Position, t.Start, t.End, t.Type});
  return pieces;
}

// Lets gtest print Pieces in failure messages; the token type prints as its integer value.
std::ostream& operator<<(std::ostream& os, const Piece& p) {
  return os << "{" << p.term << " @" << p.position << " [" << p.start << "," << p.end << ") "
            << static_cast<int>(p.type) << "}";
}

TEST_F(StreamFiltersTest, ConfiguredTypes) {
  struct Case {
    std::string_view config;
    std::initializer_list<std::string_view> in;
    Strings out;
  };
  const Case cases[] = {
      {R"({"type":"ngram","min":1,"max":2})", {"abc"}, {"a", "ab", "b", "bc", "c"}},
      {R"({"type":"ngram","min":2,"max":2.9})", {"a", "h\u00E9\u00E9"}, {"h\u00E9", "\u00E9\u00E9"}},
      {R"({"type":"edge_ngram","min":1,"max":3})", {"abc"}, {"a", "ab", "abc"}},
      {R"({"type":"edge_ngram","min":1,"max":3,"back":true})", {"abc"}, {"c", "bc", "abc"}},
      {R"({"type":"edge_ngram","min":2,"max":5})", {"ab", "x"}, {"ab"}},
      {R"({"type":"truncate_token","length":3})", {"abcdef", "ab", "\u00E9\u00E9\u00E9\u00E9"}, {"abc", "ab", "\u00E9\u00E9\u00E9"}},
      {R"({"type":"length","min":3})", {"ab", "abc", "\u00E9\u00E9\u00E9"}, {"abc", "\u00E9\u00E9\u00E9"}},
      {R"({"type":"length","max":2})", {"ab", "abc"}, {"ab"}},
      {R"({"type":"length","min":-1,"max":1})", {"", "a", "ab"}, {"", "a"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets a distinct name (f0, f1, ...) because all definitions go into the fixture's
    // one cache.
    auto filter = Define("f" + std::to_string(n++), c.config);
    ASSERT_TRUE(filter.has_value()) << c.config << ": " << filter.error().message();
    EXPECT_EQ(Terms((*filter)->Filter(Tokens(c.in))), c.out) << c.config;
  }
}

TEST_F(StreamFiltersTest, ConstructionErrors) {
  struct Case {
    std::string_view config, message;
  };
  // A string min counts as missing for length and edge_ngram, but ngram reports it as a failed
  // conversion. Map references are resolved when the filter is defined, so naming an unregistered
  // map fails at once, with the filter kind and the quoted name.
  const Case cases[] = {
      {R"({"type":"length"})", "either min or max must be non-zero"},
      {R"({"type":"length","min":"3"})", "either min or max must be non-zero"},
      {R"({"type":"truncate_token"})", "must specify length"},
      {R"({"type":"ngram","max":2})", "must specify min"},
      {R"({"type":"ngram","min":1})", "must specify max"},
      {R"({"type":"ngram","min":"1","max":2})", "failed to convert to int value"},
      {R"({"type":"edge_ngram","min":"1","max":2})", "must specify min"},
      {R"({"type":"edge_ngram","min":1})", "must specify max"},
      {R"({"type":"shingle","max":2})", "must specify min"},
      {R"({"type":"shingle","min":2})", "must specify max"},
      {R"({"type":"elision"})", "must specify articles_token_map"},
      {R"({"type":"elision","articles_token_map":"x"})",
       "error building elision filter: no token map with name or type 'x' registered"},
      {R"({"type":"keyword_marker"})", "must specify keywords_token_map"},
      {R"({"type":"keyword_marker","keywords_token_map":"x"})",
       "error building keyword marker filter: no token map with name or type 'x' registered"},
      {R"({"type":"dict_compound"})", "must specify dict_token_map"},
      {R"({"type":"dict_compound","dict_token_map":"x"})",
       "error building dict compound words filter: no token map with name or type 'x' registered"},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto filter = Define("e" + std::to_string(n++), c.config);
    ASSERT_FALSE(filter.has_value()) << c.config;
    // Every construction error carries the common token filter prefix.
    EXPECT_EQ(filter.error().message(), "error building token filter: " + std::string(c.message)) << c.config;
  }
  // Types need configuration; instances resolve by name.
  for (std::string_view type : {"dict_compound", "edge_ngram", "elision", "keyword_marker", "length", "ngram",
                                "normalize_unicode", "shingle", "stop_tokens", "truncate_token"}) {
    // Bare type names need a configuration, so resolving them by name fails.
    EXPECT_FALSE(cache_.Named<analysis::TokenFilter>(type).has_value()) << type;
  }
  for (std::string_view instance : {"apostrophe", "camelCase", "cjk_bigram", "cjk_width", "reverse", "unique",
                                    "to_lower"}) {
    // Instance names resolve with no configuration.
    EXPECT_TRUE(cache_.Named<analysis::TokenFilter>(instance).has_value()) << instance;
  }
}

TEST_F(StreamFiltersTest, Unique) {
  TokenStream out = Named("unique")->Filter(Tokens({"a", "b", "a", "c", "b"}));
  EXPECT_EQ(Terms(out), (Strings{"a", "b", "c"}));
  // The dropped duplicates leave gaps: the survivors keep positions 1, 2 and 4 and are not
  // renumbered.
  EXPECT_EQ(Positions(out), (std::vector<int64_t>{1, 2, 4}));
}

TEST_F(StreamFiltersTest, CamelCase) {
  // The pieces get new positions 1, 2 and 3, and byte offsets inside the source token's span:
  // camel [0,5), Case [5,9), Word [9,13). The type stays AlphaNumeric.
  EXPECT_EQ(Pieces(Named("camelCase")->Filter(Tokens({"camelCaseWord"}))),
            (std::vector<Piece>{{"camel", 1, 0, 5, TokenType::AlphaNumeric},
                                {"Case", 2, 5, 9, TokenType::AlphaNumeric},
                                {"Word", 3, 9, 13, TokenType::AlphaNumeric}}));
  struct Case {
    std::initializer_list<std::string_view> in;
    Strings out;
  };
  // A run of capitals ends before the capital that starts a lowercase word (HTTP|Server, A|Bc).
  // Digit and punctuation runs become their own pieces. An accented capital splits like an ASCII
  // one, and an empty term passes through as one empty token.
  const Case cases[] = {
      {{"HTTPServer"}, {"HTTP", "Server"}},
      {{"ABc"}, {"A", "Bc"}},
      {{"abc123DEF..x"}, {"abc", "123", "DEF", "..", "x"}},
      {{"\u00C9t\u00E9Ok"}, {"\u00C9t\u00E9", "Ok"}},
      {{""}, {""}},
      {{"aB", "Cd"}, {"a", "B", "Cd"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Terms(Named("camelCase")->Filter(Tokens(c.in))), c.out);
  // The pieces of later tokens shift: "Cd" moves from position 2 to 3 because "aB" became two
  // pieces.
  EXPECT_EQ(Positions(Named("camelCase")->Filter(Tokens({"aB", "Cd"}))), (std::vector<int64_t>{1, 2, 3}));
}

TEST_F(StreamFiltersTest, Shingles) {
  auto pairs = Define("pairs", R"({"type":"shingle","min":2,"max":2})");
  ASSERT_TRUE(pairs.has_value());
  // A shingle takes the position of its first token and spans from that token's start to the last
  // token's end, so "b c" covers [2,5).
  EXPECT_EQ(Pieces((*pairs)->Filter(Tokens({"a", "b", "c"}))),
            (std::vector<Piece>{{"a b", 1, 0, 3, TokenType::Shingle}, {"b c", 2, 2, 5, TokenType::Shingle}}));

  // A removed stop word leaves a gap that the filler fills.
  TokenStream gap = Tokens({"a", "c"});
  // Moves c to position 3, so no token holds position 2.
  gap[1].Position = 3;
  // Each filler shingle takes its position and span from its real token only: "a _" gets a's
  // [0,1), and "_ c" gets c's position 3 and span [2,3).
  EXPECT_EQ(Pieces((*pairs)->Filter(gap)),
            (std::vector<Piece>{{"a _", 1, 0, 1, TokenType::Shingle}, {"_ c", 3, 2, 3, TokenType::Shingle}}));

  auto wide = Define("wide", R"({"type":"shingle","min":1,"max":3,"output_original":true,"separator":"+"})");
  ASSERT_TRUE(wide.has_value());
  // With output_original each token comes first, then the shingles ending at it, from shortest up.
  // The size-1 shingle repeats the token, so each single term shows twice.
  EXPECT_EQ(Terms((*wide)->Filter(Tokens({"a", "b", "c"}))),
            (Strings{"a", "a", "b", "b", "a+b", "c", "c", "b+c", "a+b+c"}));

  auto none = Define("none", R"({"type":"shingle","min":1,"max":0})");
  ASSERT_TRUE(none.has_value());
  // A max below min leaves no sizes, and the tokens pass through unchanged even without
  // output_original.
  EXPECT_EQ(Terms((*none)->Filter(Tokens({"a", "b"}))), (Strings{"a", "b"}));
}

// Sizes of the pieces in a filter's output, in code points (ASCII terms)
// or in tokens (shingles, joined by one space), with how often each occurs.
std::map<int64_t, int64_t> sizeCounts(const TokenStream& stream, bool shingles) {
  // The shingle count relies on the default one-space separator, which every shingle filter
  // measured here uses; "w w w" counts as 3.
  std::map<int64_t, int64_t> counts;
  for (const Token& t : stream) {
    ++counts[shingles ? std::count(t.Term.begin(), t.Term.end(), ' ') + 1 : std::ssize(t.Term)];
  }
  return counts;
}

// A range of sizes far wider than any term or stream neither hangs nor
// grows the output with the cube or square of the input: the largest sizes
// are left out, all smaller ones are complete, and an ordinary range (up
// to 20) is never cut.
TEST_F(StreamFiltersTest, WideSizeRangesKeepToTheBudget) {
  // A minimum far below zero costs nothing: sizes start at 0.
  auto below = Define("below", R"({"type":"ngram","min":-9000000000000000000,"max":1})");
  ASSERT_TRUE(below.has_value());
  // Size-0 grams come out as empty terms, one per start, each ahead of the 1-gram there: "ab"
  // gives "", a, "", b.
  EXPECT_EQ(Run("below", {"ab"}), (Strings{"", "a", "", "b"}));

  auto all = Define("all", R"({"type":"ngram","min":1,"max":1000000})");
  ASSERT_TRUE(all.has_value());
  // Short terms still give every n-gram.
  EXPECT_EQ(Run("all", {"abc"}), (Strings{"a", "ab", "abc", "b", "bc", "c"}));
  // A 37-code-point term still yields every gram (37 * 38 / 2 = 703), so it fits within the
  // budget.
  EXPECT_EQ((*all)->Filter(Tokens({std::string(37, 'x')})).size(), 37u * 38 / 2);

  enum class Kind { kNgram, kEdge, kShingle };
  struct Case {
    const char* config;
    int64_t inputLength;  // code points of one term, or tokens of the stream
    Kind kind;
  };
  // Each input is far longer than the ordinary range of 20, so the budget must cut the largest
  // sizes.
  const Case cases[] = {
      {R"({"type":"ngram","min":1,"max":1000000})", 2000, Kind::kNgram},
      {R"({"type":"edge_ngram","min":1,"max":1000000})", 20000, Kind::kEdge},
      {R"({"type":"edge_ngram","min":1,"max":1000000,"back":true})", 20000, Kind::kEdge},
      {R"({"type":"shingle","min":1,"max":1000000})", 1000, Kind::kShingle},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto filter = Define("wide" + std::to_string(n++), c.config);
    ASSERT_TRUE(filter.has_value()) << c.config;
    TokenStream input;
    const bool shingles = c.kind == Kind::kShingle;
    if (shingles) {
      // Shingle inputs set only term and position; the offsets keep their defaults.
      for (int64_t i = 0; i < c.inputLength; ++i) input.push_back(Token{.Term = "w", .Position = i + 1});
    } else {
      input = Tokens({std::string(static_cast<size_t>(c.inputLength), 'y')});
    }
    const TokenStream out = (*filter)->Filter(std::move(input));
    const std::map<int64_t, int64_t> counts = sizeCounts(out, shingles);
    ASSERT_FALSE(counts.empty()) << c.config;
    const int64_t largest = counts.rbegin()->first;
    // The ordinary range up to 20 is never cut.
    EXPECT_GE(largest, 20) << c.config;
    // Sizes up to the input length would be possible, so a largest size below that shows that the
    // cut happened.
    EXPECT_LT(largest, c.inputLength) << c.config;
    int64_t units = 0;  // code points of all grams, tokens of all shingles
    for (const auto& [size, count] : counts) units += size * count;
    // The output holds at most 256 units per input unit; for example, a 2000-code-point term may
    // give at most 512000 code points of grams.
    EXPECT_LE(units, 256 * c.inputLength) << c.config;
    // Every size from 1 to the largest is complete: one gram per start, or
    // one prefix (suffix) per size.
    for (int64_t size = 1; size <= largest; ++size) {
      // Edge grams have one prefix or suffix per size. Sliding grams and shingles have one per
      // start; for example, size 3 over 2000 code points gives 1998.
      const int64_t expected = c.kind == Kind::kEdge ? 1 : c.inputLength - size + 1;
      EXPECT_EQ(counts.count(size) ? counts.at(size) : 0, expected) << c.config << " size " << size;
    }
  }

  // A minimum beyond the budget leaves nothing to emit.
  auto huge = Define("huge", R"({"type":"shingle","min":1000000,"max":2000000,"output_original":true})");
  ASSERT_TRUE(huge.has_value());
  // No shingle size is reachable, so only the originals come out, through output_original.
  EXPECT_EQ(Run("huge", {"a", "b"}), (Strings{"a", "b"}));
}

TEST_F(StreamFiltersTest, CjkBigrams) {
  // Tokens sets no type, so this lambda marks every token Ideographic.
  auto ideographs = [](std::initializer_list<std::string_view> terms) {
    TokenStream stream = Tokens(terms);
    for (Token& t : stream) t.Type = TokenType::Ideographic;
    return stream;
  };
  // Three adjacent ideographs (one token each, no gaps between them).
  TokenStream run;
  int64_t offset = 0;
  // Each of these ideographs is three bytes in UTF-8, so each token's end meets the next token's
  // start with no gap.
  for (std::string_view c : {"\u4E00", "\u4E8C", "\u4E09"}) {
    run.push_back(Token{.Start = offset, .End = offset + 3, .Term = std::string(c),
                        .Position = static_cast<int64_t>(run.size() + 1), .Type = TokenType::Ideographic});
    offset += 3;
  }
  // By default only bigrams come out. Each takes its first character's position, spans both
  // characters and is typed Double.
  EXPECT_EQ(Pieces(Named("cjk_bigram")->Filter(run)),
            (std::vector<Piece>{{"\u4E00\u4E8C", 1, 0, 6, TokenType::Double},
                                {"\u4E8C\u4E09", 2, 3, 9, TokenType::Double}}));
  auto unigrams = Define("uni", R"({"type":"cjk_bigram","output_unigram":true})");
  ASSERT_TRUE(unigrams.has_value());
  // With output_unigram each character comes out as a Single, followed by the bigram that starts
  // at it. The last character has no bigram.
  EXPECT_EQ(Pieces((*unigrams)->Filter(run)),
            (std::vector<Piece>{{"\u4E00", 1, 0, 3, TokenType::Single},
                                {"\u4E00\u4E8C", 1, 0, 6, TokenType::Double},
                                {"\u4E8C", 2, 3, 6, TokenType::Single},
                                {"\u4E8C\u4E09", 2, 3, 9, TokenType::Double},
                                {"\u4E09", 3, 6, 9, TokenType::Single}}));
  // One token holding a run is split into characters; a lone ideograph
  // between words is a unigram; non-adjacent ideographs are not paired.
  TokenStream mixed = ideographs({"\u4E00\u4E8C", "x", "\u4E09", "\u56DB"});
  mixed[1].Type = TokenType::AlphaNumeric;
  // The two-character first token yields one Double spanning it, and x keeps its type. The third
  // ideograph ends at 12 while the fourth starts at 13, so both stay unpaired Singles.
  EXPECT_EQ(Pieces(Named("cjk_bigram")->Filter(mixed)),
            (std::vector<Piece>{{"\u4E00\u4E8C", 1, 0, 6, TokenType::Double},
                                {"x", 2, 7, 8, TokenType::AlphaNumeric},
                                {"\u4E09", 3, 9, 12, TokenType::Single},
                                {"\u56DB", 4, 13, 16, TokenType::Single}}));
}

TEST_F(StreamFiltersTest, ElisionAndKeywordMarker) {
  // Only a leading article before a straight or typographic apostrophe is removed. aujourd is not
  // stripped, the capital L of L'Avion is not stripped, and a bare l' leaves an empty term instead
  // of dropping the token.
  EXPECT_EQ(Run("elision_fr", {"l'avion", "aujourd'hui", "qu\u2019il", "L'Avion", "l'"}),
            (Strings{"avion", "aujourd'hui", "il", "L'Avion", ""}));
  EXPECT_EQ(Run("elision_it", {"dell'arte"}), Strings{"arte"});
  // The map must exist in the same cache before the marker's configuration names it, because the
  // filter resolves kw when it is defined.
  ASSERT_TRUE(cache_.Define<analysis::TokenMap>("kw", boost::json::parse(R"({"type":"custom","tokens":["b"]})").as_object()));
  auto marker = Define("marker", R"({"type":"keyword_marker","keywords_token_map":"kw"})");
  ASSERT_TRUE(marker.has_value());
  TokenStream out = (*marker)->Filter(Tokens({"a", "b"}));
  // Terms are untouched; only the token found in the map gets its KeyWord flag set.
  EXPECT_FALSE(out[0].KeyWord);
  EXPECT_TRUE(out[1].KeyWord);
}

TEST_F(StreamFiltersTest, DictCompound) {
  ASSERT_TRUE(cache_.Define<analysis::TokenMap>(
      "dict", boost::json::parse(R"({"type":"custom","tokens":["foot","ball","footb","fo"]})").as_object()));
  auto all = Define("all", R"({"type":"dict_compound","dict_token_map":"dict"})");
  ASSERT_TRUE(all.has_value());
  TokenStream in = Tokens({"x", "football"});
  in[1].KeyWord = true;
  const TokenStream out = (*all)->Filter(in);
  // The original stays first, then its dictionary parts ordered by start and then by length. Each
  // part keeps the original's position and gets byte offsets inside its span; ball starts 4 bytes
  // in, at 6. x yields no parts.
  EXPECT_EQ(Pieces(out), (std::vector<Piece>{{"x", 1, 0, 1, TokenType::AlphaNumeric},
                                              {"football", 2, 2, 10, TokenType::AlphaNumeric},
                                              {"fo", 2, 2, 4, TokenType::AlphaNumeric},
                                              {"foot", 2, 2, 6, TokenType::AlphaNumeric},
                                              {"footb", 2, 2, 7, TokenType::AlphaNumeric},
                                              {"ball", 2, 6, 10, TokenType::AlphaNumeric}}));
  // A part carries the KeyWord flag set on its source token.
  EXPECT_TRUE(out[2].KeyWord);
  auto longest = Define("longest", R"({"type":"dict_compound","dict_token_map":"dict","only_longest_match":true})");
  ASSERT_TRUE(longest.has_value());
  // only_longest_match keeps just footb at start 0, not fo or foot. ball, which starts inside
  // footb, still comes out.
  EXPECT_EQ(Terms((*longest)->Filter(Tokens({"football"}))), (Strings{"football", "footb", "ball"}));
  // A huge term with a huge sub-word bound stays linear: parts longer than
  // every dictionary word are not looked up.
  auto unbounded = Define("unbounded", R"({"type":"dict_compound","dict_token_map":"dict","max_subword_size":1e9})");
  ASSERT_TRUE(unbounded.has_value());
  // 200000 f's followed by ball give only the original and ball. No dictionary word is longer than
  // five characters, so longer parts are not looked up.
  EXPECT_EQ((*unbounded)->Filter(Tokens({std::string(200000, 'f') + "ball"})).size(), 2u);
  auto bigWords = Define("big", R"({"type":"dict_compound","dict_token_map":"dict","min_word_size":9})");
  // "football" has 8 characters, below min_word_size 9, so it passes through alone.
  EXPECT_EQ(Terms((*bigWords)->Filter(Tokens({"football"}))), (Strings{"football"}));
}

TEST_F(StreamFiltersTest, InvalidUtf8NeverBreaksAFilter) {
  // Ill-formed UTF-8, fed to every filter below.
  const std::string junk = "\xC3\x28\xA0\xA1\xE2\x28\xA1\xF0\x28\x8C\xBC\xFF";
  // Gives dict_compound a dictionary word to look up inside the junk.
  ASSERT_TRUE(cache_.Define<analysis::TokenMap>("d", boost::json::parse(R"({"type":"custom","tokens":["("]})").as_object()));
  const std::string_view configs[] = {
      R"({"type":"ngram","min":1,"max":3})", R"({"type":"edge_ngram","min":1,"max":3,"back":true})",
      R"({"type":"shingle","min":1,"max":3})", R"({"type":"truncate_token","length":2})",
      R"({"type":"length","min":2})", R"({"type":"dict_compound","dict_token_map":"d","min_word_size":1,"min_subword_size":1})",
      R"({"type":"normalize_unicode","form":"nfkd"})"};
  int n = 0;
  // Only that each call returns is checked; the outputs are not compared.
  for (std::string_view config : configs) {
    auto filter = Define("j" + std::to_string(n++), config);
    ASSERT_TRUE(filter.has_value()) << config;
    (*filter)->Filter(Tokens({junk, "", junk}));
  }
  for (std::string_view name : {"to_lower", "apostrophe", "camelCase", "cjk_bigram", "cjk_width", "reverse",
                                "unique", "elision_fr", "stop_en"}) {
    TokenStream in = Tokens({junk, "", junk});
    // Marking the first token Ideographic makes cjk_bigram treat the junk as ideographs.
    in[0].Type = TokenType::Ideographic;
    Named(name)->Filter(std::move(in));
  }
  // reverse keeps every byte, so the reversed term has the input's byte length.
  EXPECT_EQ(Terms(Named("reverse")->Filter(Tokens({junk}))).at(0).size(), junk.size());
}

}  // namespace
}  // namespace nimbo::analysis::testing
