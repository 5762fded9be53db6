/*
 * Checks the helpers that read JSON configuration. A typed getter returns a value only when the
 * key exists with the matching JSON kind. NumbersAsDoubles turns every number at any depth into a
 * double and leaves other kinds alone. JsonTypeName reports each JSON kind by the names used in
 * registry error messages.
 */
#include "registry/config_value.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "util/json_writer.h"

namespace nimbo::registry {
namespace {

TEST(ConfigValueTest, WrongKindsCountAsAbsent) {
  const boost::json::object config = boost::json::parse(R"({"s":"x","n":2,"b":true,"l":[1],"z":null})").as_object();
  EXPECT_EQ(ConfigString(config, "s"), "x");
  EXPECT_FALSE(ConfigString(config, "n"));
  EXPECT_FALSE(ConfigString(config, "missing"));
  EXPECT_EQ(ConfigNumber(config, "n"), 2.0);
  EXPECT_FALSE(ConfigNumber(config, "s"));
  EXPECT_EQ(ConfigBool(config, "b"), true);
  // A null counts as absent, just like a value of the wrong kind.
  EXPECT_FALSE(ConfigBool(config, "z"));
  ASSERT_NE(ConfigList(config, "l"), nullptr);
  EXPECT_EQ(ConfigList(config, "b"), nullptr);
}

TEST(ConfigValueTest, NumbersBecomeDoublesAtEveryDepth) {
  // "c" holds the largest uint64, beyond int64's range, and still becomes a double.
  const boost::json::value in = boost::json::parse(R"({"a":[1,{"b":-2}],"c":18446744073709551615,"d":"3","e":7})");
  const boost::json::value out = NumbersAsDoubles(in);
  EXPECT_TRUE(out.at("a").at(0).is_double());
  EXPECT_EQ(out.at("a").at(1).at("b").as_double(), -2.0);
  EXPECT_TRUE(out.at("c").is_double());
  EXPECT_TRUE(out.at("d").is_string());
  EXPECT_EQ(out.at("c").as_double(), 18446744073709551615.0);
  // "c" is dropped before printing so that only integral doubles remain. These print without a
  // fraction ("1", "-2", "7"), so the text matches the input apart from "c".
  boost::json::object rest = out.as_object();
  rest.erase("c");
  JsonWriter writer;
  writer.Value(rest);
  EXPECT_EQ(writer.str(), R"({"a":[1,{"b":-2}],"d":"3","e":7})");
}

TEST(ConfigValueTest, JsonTypeNames) {
  EXPECT_EQ(JsonTypeName(boost::json::value(nullptr)), "<nil>");
  // Integers and fractions share the name float64.
  EXPECT_EQ(JsonTypeName(boost::json::value(1)), "float64");
  EXPECT_EQ(JsonTypeName(boost::json::value(1.5)), "float64");
  EXPECT_EQ(JsonTypeName(boost::json::value("s")), "string");
  EXPECT_EQ(JsonTypeName(boost::json::value(false)), "bool");
  EXPECT_EQ(JsonTypeName(boost::json::array{}), "[]interface {}");
  EXPECT_EQ(JsonTypeName(boost::json::object{}), "map[string]interface {}");
}

}  // namespace
}  // namespace nimbo::registry
