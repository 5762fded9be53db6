// The one JSON reader: what it accepts, and the message of each way it
// refuses.

#include "util/json_parse.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "util/json_writer.h"

namespace nimbo {
namespace {

// For example, nested(2) is "[[]]": an array holding one empty array, two levels deep.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Offsets count bytes from 0: in {"a" 1} the '1' is byte 5. Bytes that are not printable appear as
// \x escapes. A raw 0x01 inside a string is refused, and so is 0xff, which is not UTF-8. Extra
// text after the value is reported without an offset, and a number overflowing a double is refused
// even when nested.
TEST(JsonParseTest, RefusalsNameTheProblem) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "unexpected end of JSON input"},
      {"  ", "unexpected end of JSON input"},
      {R"({"a":)", "unexpected end of JSON input"},
      {"x", "invalid character 'x' at offset 0"},
      {R"({"a" 1})", "invalid character '1' at offset 5"},
      {"\"\x01\"", "invalid character '\\x01' at offset 1"},
      {"\"a\xff\"", "invalid character '\\xff' at offset 2"},  // not UTF-8
      {"{} x", "invalid character 'x' after top-level value"},
      {"1 '", "invalid character '\\'' after top-level value"},
      {"[1e999]", "number out of range of a double"},
      {R"({"a":{"b":-1e400}})", "number out of range of a double"},
      {nested(kMaxJsonDepth + 1), "JSON nests deeper than 512 levels"},
  };
  for (const auto& c : cases) {
    auto parsed = ParseJson(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error().message(), c.message) << c.text;
  }
}

// The depth limit itself is accepted; one level more is refused in the test above.
TEST(JsonParseTest, AcceptsOneValueUpToTheDepthLimit) {
  auto deepest = ParseJson(nested(kMaxJsonDepth));
  ASSERT_TRUE(deepest) << deepest.error().message();
  EXPECT_TRUE(deepest->is_array());

  auto spaced = ParseJson(" {\"a\":[1,2.5,\"\\u00e9\"]} \n");
  ASSERT_TRUE(spaced) << spaced.error().message();
  EXPECT_EQ(spaced->at("a").at(2).as_string(), "\xc3\xa9");
  EXPECT_EQ(JsonNumber(spaced->at("a").at(0)), 1.0);
  EXPECT_EQ(JsonNumber(spaced->at("a").at(2)), std::nullopt);
}

// Every double reads back from the digits the writer prints for it, and
// number text converts to its nearest double.
TEST(JsonParseTest, NumbersReadAsTheNearestDouble) {
  // A fixed seed keeps the run repeatable, and bit-casting random 64-bit words reaches every sign
  // and exponent, including the infinities and NaNs skipped below.
  std::mt19937_64 random(7);
  std::vector<double> values = {-0.0, -11.271436214447021, -112.702796459198, 0.1, 1e-7, 5e-324, 1.7976931348623157e308};
  for (int i = 0; i < 2000; ++i) {
    values.push_back(std::bit_cast<double>(random()));
  }
  for (const double value : values) {
    if (!std::isfinite(value)) continue;
    JsonWriter w;
    w.BeginArray().Double(value).EndArray();
    auto parsed = ParseJson(w.str());
    ASSERT_TRUE(parsed) << w.str();
    EXPECT_EQ(JsonNumber(parsed->at(0)), value) << w.str();
    // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit is compared on its own.
    EXPECT_EQ(std::signbit(*JsonNumber(parsed->at(0))), std::signbit(value)) << w.str();
  }
  // Integers beyond 64 bits are doubles too.
  auto big = ParseJson("[18446744073709551617123]");
  ASSERT_TRUE(big);
  // The number is above UINT64_MAX, so it is read as a double; it is compared with the double the
  // compiler picks for the same literal.
  EXPECT_EQ(big->at(0).as_double(), 18446744073709551617123.0);
}

}  // namespace
}  // namespace nimbo
