/*
 * Tests QueryValue, which returns the first decoded value of a named query parameter or nullopt
 * when it is absent, and PathUnescape.
 */
#include "util/uri.h"

#include <gtest/gtest.h>

namespace nimbo {
namespace {

TEST(QueryValueTest, FindsTheFirstParameterDecoded) {
  struct Case {
    const char* query;
    const char* name;
    std::optional<std::string> want;
  };
  // Names are decoded before comparison (i%64 matches id), '+' decodes to a space, a bare name
  // yields an empty value, empty segments are skipped, and a name must match whole.
  const Case cases[] = {
      {"id=name", "id", "name"},
      {"a=1&id=x%20y+z&id=second", "id", "x y z"},
      {"i%64=1", "id", "1"},
      {"id", "id", ""},
      {"id=", "id", ""},
      {"ids=1&xid=2", "id", std::nullopt},
      {"", "id", std::nullopt},
      {"a=1&&id=2", "id", "2"},
  };
  for (const auto& c : cases) {
    auto got = QueryValue(c.query, c.name);
    ASSERT_TRUE(got) << c.query;
    EXPECT_EQ(*got, c.want) << c.query;
  }
}

TEST(QueryValueTest, MalformedEscapeIsAnError) {
  auto got = QueryValue("id=%zz", "id");
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().message(), "invalid URL escape \"%zz\"");
  // A truncated escape is refused too.
  EXPECT_FALSE(QueryValue("id=abc%4", "id"));
}

TEST(PathUnescapeTest, PlusStaysAPlusInPaths) {
  // %2F decodes to '/', but in a path '+' is kept as it is.
  EXPECT_EQ(PathUnescape("/a+b%2Fc").value(), "/a+b/c");
}

}  // namespace
}  // namespace nimbo
