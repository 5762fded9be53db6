#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "filter_test_util.h"

namespace nimbo::analysis::testing {
namespace {

using BasicFiltersTest = FilterTest;

TEST_F(BasicFiltersTest, ToLower) {
  struct Case {
    std::string_view in, out;
  };
  const Case cases[] = {
      {"HeLLo", "hello"},
      {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},    // final capital sigma -> final small sigma
      {"\u03A3\u039F\u03A3\u039F", "\u03C3\u03BF\u03C3\u03BF"},    // inside the word -> small sigma
      {"\u212Ab", "kb"},                                            // Kelvin sign shrinks to one byte
      {"A\u023AB", "a\u2C65b"},                                     // U+023A grows: rest in a new buffer
      {"X\u023A\u03A3", "x\u2C65\u03C3"},                           // no final-sigma rule after growing
      {"", ""},
      {"\xC3\x28Z", "\uFFFD(z"},                                    // invalid byte replaced
  };
  for (const Case& c : cases) EXPECT_EQ(Run("to_lower", {c.in}), Strings{std::string(c.out)}) << c.in;
}

// ASCII is lowered several bytes at a time, the last bytes through a
// word that overlaps the previous one: every length, with the bytes on both
// sides of 'A' and 'Z', and a non-ASCII letter at every place.
TEST_F(BasicFiltersTest, ToLowerEveryLengthAndPlace) {
  const std::string boundaries = "@AZ[`az{0~ QM";
  auto lowerAscii = [](std::string s) {
    for (char& c : s) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return s;
  };
  for (size_t length = 1; length <= 20; ++length) {
    std::string in;
    for (size_t i = 0; i < length; ++i) in += boundaries[(i * 5 + length) % boundaries.size()];
    EXPECT_EQ(Run("to_lower", {in}), Strings{lowerAscii(in)}) << in;
    for (size_t at = 0; at <= length; ++at) {
      const std::string mixed = in.substr(0, at) + "\u00C9" + in.substr(at);  // É -> é
      const std::string want = lowerAscii(in.substr(0, at)) + "\u00E9" + lowerAscii(in.substr(at));
      EXPECT_EQ(Run("to_lower", {mixed}), Strings{want}) << mixed;
    }
  }
}

TEST_F(BasicFiltersTest, ToLowerShorteningReusesTheTermBuffer) {
  auto filter = Named("to_lower");
  TokenStream stream = Tokens({"\u212A\u212A\u212A\u212A\u212A\u212A\u212A\u212A\u212A\u212A"});
  const char* before = stream[0].Term.data();
  stream = filter->Filter(std::move(stream));
  EXPECT_EQ(stream[0].Term, "kkkkkkkkkk");
  EXPECT_EQ(stream[0].Term.data(), before);
}

TEST_F(BasicFiltersTest, StopEnKeepsPositionGaps) {
  TokenStream out = Named("stop_en")->Filter(Tokens({"the", "big", "cat"}));
  EXPECT_EQ(Terms(out), (Strings{"big", "cat"}));
  EXPECT_EQ(Positions(out), (std::vector<int64_t>{2, 3}));
  // Byte-exact: case matters.
  EXPECT_EQ(Run("stop_en", {"The", "isn't", "whom"}), Strings{"The"});
}

TEST_F(BasicFiltersTest, StopTokensType) {
  auto custom = cache_.Define<analysis::TokenMap>("mine", boost::json::parse(R"({"type":"custom","tokens":["x","y"]})").as_object());
  ASSERT_TRUE(custom.has_value());
  auto filter = Define("stopper", R"({"type":"stop_tokens","stop_token_map":"mine"})");
  ASSERT_TRUE(filter.has_value()) << filter.error().message();
  EXPECT_EQ(Terms((*filter)->Filter(Tokens({"x", "a", "y"}))), Strings{"a"});

  auto missing = Define("s2", R"({"type":"stop_tokens"})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().message(), "error building token filter: must specify stop_token_map");
  auto unknown = Define("s3", R"({"type":"stop_tokens","stop_token_map":"nope"})");
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error().message(),
            "error building token filter: error building stop words filter: "
            "no token map with name or type 'nope' registered");
  auto byName = cache_.Named<analysis::TokenFilter>("stop_tokens");
  ASSERT_FALSE(byName.has_value());
}

TEST_F(BasicFiltersTest, InstanceUsesListDefinedInTheSameCache) {
  // A list defined under a built-in name hides it for this cache only.
  ASSERT_TRUE(cache_.Define<analysis::TokenMap>("stop_en", boost::json::parse(R"({"type":"custom","tokens":["big"]})").as_object()));
  EXPECT_EQ(Run("stop_en", {"the", "big"}), Strings{"the"});
}

}  // namespace
}  // namespace nimbo::analysis::testing
