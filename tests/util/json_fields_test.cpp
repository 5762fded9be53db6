/*
 * Tests DecodeJsonFields, which copies the named members of a parsed JSON value into typed fields,
 * and the messages it gives for values a field cannot hold.
 */
#include "util/json_fields.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace nimbo {
namespace {

// The defaults are not zero, so a field left untouched can be told apart from one set to zero.
struct Record {
  int64_t i = -1;
  uint64_t u = 1;
  double d = 0.5;
};

// Members are matched by exact name: "i" does not fill I.
Status Decode(std::string_view json, Record& r) {
  return DecodeJsonFields(boost::json::parse(json), "Record", {{"I", &r.i}, {"U", &r.u}, {"D", &r.d}});
}

TEST(JsonFields, NamedMembersOverwriteOnlyTheirFields) {
  Record r;
  ASSERT_TRUE(Decode(R"({"I": 1e3, "D": null, "i": 5, "X": "y"})", r).has_value());
  EXPECT_EQ(r.i, 1000);
  EXPECT_EQ(r.u, 1u);
  EXPECT_EQ(r.d, 0.5);

  ASSERT_TRUE(Decode(R"({"I": -9223372036854775808, "U": 18446744073709551615, "D": 7})", r).has_value());
  EXPECT_EQ(r.i, INT64_MIN);
  EXPECT_EQ(r.u, UINT64_MAX);
  EXPECT_EQ(r.d, 7.0);

  Record untouched;
  // A null document is accepted and sets nothing.
  ASSERT_TRUE(Decode("null", untouched).has_value());
  EXPECT_EQ(untouched.i, -1);
}

TEST(JsonFields, RefusesValuesTheFieldCannotHold) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Messages name the JSON kind, the field and its type. Numbers are printed as parsed: 1e19
  // appears as 1e+19, and 9223372036854775808 is one past INT64_MAX.
  const Case cases[] = {
      {R"("text")", "cannot unmarshal string into Record"},
      {R"({"I": true})", "cannot unmarshal bool into Record.I of type int64"},
      {R"({"D": {}})", "cannot unmarshal object into Record.D of type float64"},
      {R"({"I": 2.5})", "cannot unmarshal number 2.5 into Record.I of type int64"},
      {R"({"I": 9223372036854775808})", "cannot unmarshal number 9223372036854775808 into Record.I of type int64"},
      {R"({"I": 1e19})", "cannot unmarshal number 1e+19 into Record.I of type int64"},
      {R"({"U": -1})", "cannot unmarshal number -1 into Record.U of type uint64"},
      {R"({"U": 1e20})", "cannot unmarshal number 1e+20 into Record.U of type uint64"},
  };
  for (const Case& c : cases) {
    Record r;
    auto status = Decode(c.json, r);
    ASSERT_FALSE(status.has_value()) << c.json;
    EXPECT_EQ(status.error().message(), c.error);
  }
}

}  // namespace
}  // namespace nimbo
