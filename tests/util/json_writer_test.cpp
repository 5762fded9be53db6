/*
 * Tests JsonWriter's chained calls that emit compact JSON, its forms for numbers and strings, its
 * writing of parsed boost::json values, and Base64Encode.
 */
#include "util/json_writer.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace nimbo {
namespace {

TEST(JsonWriter, WritesMembersInCallOrderWithEscapes) {
  JsonWriter w;
  w.BeginObject().Key("z").String("<a & b>").Key("a").BeginArray().Int(-1).Uint(2).Bool(true).Null().EndArray();
  w.Key("empty").BeginObject().EndObject().EndObject();
  EXPECT_EQ(w.str(), R"({"z":"\u003ca \u0026 b\u003e","a":[-1,2,true,null],"empty":{}})");
}

// Integral doubles have no fraction. Plain digits are used up to 1e20 and down to 0.000001; beyond
// those an exponent is used, with no leading zeros. 9007199254740993.0 cannot be held exactly, so
// the double is 2^53 and prints as 9007199254740992.
TEST(JsonWriter, DoublesUseShortestDigitsAndJsonExponentRule) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {{3.0, "3"},       {0.1, "0.1"},       {1e20, "100000000000000000000"},
               {1e21, "1e+21"},  {1e-7, "1e-7"},     {0.000001, "0.000001"},
               {-2.5, "-2.5"},   {1.5e300, "1.5e+300"}, {0.0, "0"},
               {18446744073709551616.0, "18446744073709552000"}, {123.456, "123.456"},
               {-0.00123, "-0.00123"}, {9007199254740993.0, "9007199254740992"}};
  for (const auto& c : cases) {
    JsonWriter w;
    w.Double(c.value);
    EXPECT_EQ(w.str(), c.text) << c.value;
  }
}

// Object members are written in sorted key order at every level, while arrays keep their order.
TEST(JsonWriter, ParsedObjectsAreWrittenWithSortedKeys) {
  JsonWriter w;
  w.Value(boost::json::parse(R"({"b":1,"a":{"d":[1.5,"x"],"c":null}})"));
  EXPECT_EQ(w.str(), R"({"a":{"c":null,"d":[1.5,"x"]},"b":1})");
}

TEST(JsonWriter, ControlCharactersAndInvalidUtf8) {
  JsonWriter w;
  w.String(std::string("a\x01\n\"\\\xff", 6));
  EXPECT_EQ(w.str(), R"("a\u0001\n\"\\\ufffd")");
}

// Each 3 input bytes become 4 characters; 1 leftover byte gives 2 characters plus "==", and 2 give
// 3 plus "=".
TEST(Base64, PadsToFullQuads) {
  auto enc = [](std::string_view s) {
    return Base64Encode({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
  };
  EXPECT_EQ(enc(""), "");
  EXPECT_EQ(enc("f"), "Zg==");
  EXPECT_EQ(enc("fo"), "Zm8=");
  EXPECT_EQ(enc("foo"), "Zm9v");
  EXPECT_EQ(enc("foobar"), "Zm9vYmFy");
}

}  // namespace
}  // namespace nimbo
