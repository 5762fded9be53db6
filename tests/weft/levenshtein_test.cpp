/*
 * Tests the Levenshtein automaton builder. A DFA built for a query and a distance must accept
 * exactly the terms within that many character edits, where swapping two neighbouring characters
 * counts as one edit. Builders for distances 1 and 2 are made once and shared by the whole suite.
 * The random test checks each DFA against a direct edit-distance table over decoded characters. It
 * then builds an FST from the same terms and checks that a search with the DFA yields exactly the
 * matching keys, in key order.
 */
#include "weft/levenshtein/levenshtein_automaton_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/weft/fst_test_util.h"
#include "util/utf8.h"
#include "weft/utf8/utf8_sequences.h"

namespace nimbo::weft::levenshtein {
namespace {

// Feeds the term one byte at a time from the start state, so the DFA runs on UTF-8 bytes while
// distances are counted in characters.
bool Matches(const DFA& dfa, std::string_view term) {
  uint64_t s = dfa.Start();
  for (char c : term) s = dfa.Accept(s, static_cast<uint8_t>(c));
  return dfa.IsMatch(s);
}

// Decodes UTF-8 so that each character counts once; "é" is two bytes but a single entry.
std::vector<char32_t> Chars(std::string_view s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    DecodedRune r = DecodeRune(s.substr(i));
    out.push_back(r.rune);
    i += r.length;
  }
  return out;
}

// Edit distance over characters where swapping two neighbours costs one.
int EditDistance(std::string_view a_text, std::string_view b_text, bool transpositions) {
  const auto a = Chars(a_text), b = Chars(b_text);
  // d[i][j] is the distance between the first i characters of a and the first j characters of b.
  // Row 0 and column 0 hold the costs of pure insertion or deletion.
  std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      // A swap of two neighbours costs one edit. For "ab" against "ba", the substitution path
      // gives d[2][2] = 2, but d[0][0] + 1 gives 1.
      if (transpositions && i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

class LevenshteinTest : public ::testing::Test {
 protected:
  // The builders are built once for the suite. A builder refuses a distance above its own, as
  // RefusesDistancesBeyondTheBuilder shows, so ed2_ serves the distance-2 rounds.
  static void SetUpTestSuite() {
    ed1_ = new LevenshteinAutomatonBuilder(*LevenshteinAutomatonBuilder::New(1, true));
    ed2_ = new LevenshteinAutomatonBuilder(*LevenshteinAutomatonBuilder::New(2, true));
  }
  static void TearDownTestSuite() {
    delete ed1_;
    delete ed2_;
  }
  static LevenshteinAutomatonBuilder* ed1_;
  static LevenshteinAutomatonBuilder* ed2_;
};
LevenshteinAutomatonBuilder* LevenshteinTest::ed1_ = nullptr;
LevenshteinAutomatonBuilder* LevenshteinTest::ed2_ = nullptr;

TEST_F(LevenshteinTest, DistanceOneWithSwaps) {
  auto dfa = *ed1_->BuildDfa("abcd", 1);
  // These are one edit away: "abxd" substitutes, "abxcd" inserts, "abd" deletes, "bacd" swaps. The
  // rejected terms need two edits each: "badc" needs two swaps, "ab" two deletions, "abcdxy" two
  // insertions.
  for (const char* t : {"abcd", "abxd", "abxcd", "abd", "bacd", "abdc", "xabcd", "abcdx", "bcd"}) {
    EXPECT_TRUE(Matches(dfa, t)) << t;
  }
  for (const char* t : {"xbxd", "badc", "ab", "", "dcba", "abcdxy"}) EXPECT_FALSE(Matches(dfa, t)) << t;
}

TEST_F(LevenshteinTest, RefusesDistancesBeyondTheBuilder) {
  EXPECT_FALSE(ed1_->BuildDfa("abc", 2));
  EXPECT_FALSE(LevenshteinAutomatonBuilder::New(9, true));
}

TEST_F(LevenshteinTest, AgreesWithADirectEditDistance) {
  // The alphabet has characters of one, two, three and four bytes, so a byte-level DFA is checked
  // against a character-level distance.
  static const char* kAlphabet[] = {"a", "b", "c", "d", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  std::mt19937_64 rng(11);
  auto word = [&](int max_len) {
    std::string w;
    for (int n = static_cast<int>(rng() % (max_len + 1)); n > 0; --n) w += kAlphabet[rng() % std::size(kAlphabet)];
    return w;
  };
  for (int round = 0; round < 120; ++round) {
    const uint8_t k = round % 2 == 0 ? 1 : 2;
    // Every fifteenth round (14, 29, ...) uses a long query: 40 'a's between two short words.
    const std::string query = round % 15 == 14 ? word(3) + std::string(40, 'a') + word(3) : word(7);
    auto dfa = (k == 1 ? ed1_ : ed2_)->BuildDfa(query, k);
    ASSERT_TRUE(dfa) << dfa.error().message();
    std::map<std::string, uint64_t> keys;
    for (int i = 0; i < 300; ++i) {
      std::string t = word(9);
      // Near neighbours of the query are where the automaton can go wrong.
      if (i % 2 == 0) {
        t = query;
        for (int e = static_cast<int>(rng() % 4); e > 0; --e) {
          // The position is moved past continuation bytes (10xxxxxx) so that an insertion lands on
          // a character boundary.
          size_t at = t.empty() ? 0 : rng() % (t.size() + 1);
          while (at < t.size() && (static_cast<uint8_t>(t[at]) & 0xC0) == 0x80) ++at;
          switch (rng() % 3) {
            case 0: t.insert(at, kAlphabet[rng() % std::size(kAlphabet)]); break;
            case 1: if (at < t.size()) t.erase(at, DecodeRune(std::string_view(t).substr(at)).length); break;
            default: {
              auto c = Chars(t);
              if (c.size() >= 2) {
                size_t p = rng() % (c.size() - 1);
                std::swap(c[p], c[p + 1]);
                std::string s;
                for (char32_t ch : c) utf8::AppendRune(s, ch);
                t = s;
              }
            }
          }
        }
      }
      // For a duplicate term, emplace keeps the first value. Each value is the map size at
      // insertion time, so no two keys share a value.
      keys.emplace(t, keys.size());
    }
    testing::Pairs expected;
    for (const auto& [t, v] : keys) {
      // Iterating the map visits terms in sorted order, so expected is in the order an FST search
      // yields keys.
      const bool want = EditDistance(query, t, true) <= k;
      ASSERT_EQ(Matches(*dfa, t), want) << "query " << query << " term " << t << " k " << int(k);
      if (want) expected.emplace_back(t, v);
    }
    const auto bytes = testing::BuildBytes(keys);
    FST fst = testing::LoadOrDie(bytes);
    ASSERT_EQ(testing::Drain(fst.Search(*dfa, "", "")), expected) << query;
  }
}

}  // namespace
}  // namespace nimbo::weft::levenshtein
