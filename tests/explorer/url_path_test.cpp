/*
 * Tests the lexical path helpers CleanPath and BaseName.
 */
#include "explorer/url_path.h"

#include <gtest/gtest.h>

namespace nimbo::explorer {
namespace {

TEST(CleanPath, RemovesDotsAndRepeatedSlashes) {
  struct Case {
    std::string_view in, out;
  };
  // A rooted path cannot climb above "/", while a relative one keeps its leading ".." elements; an
  // empty result becomes ".", and "..x" is an ordinary name.
  const Case cases[] = {
      {"", "."},
      {"/", "/"},
      {"//", "/"},
      {"/a//b/./c/", "/a/b/c"},
      {"/a/b/../c", "/a/c"},
      {"/../../etc/passwd", "/etc/passwd"},
      {"/a/..", "/"},
      {"a/../..", ".."},
      {"../a/..", ".."},
      {"a/b/../../../c", "../c"},
      {"static/../..", ".."},
      {"./a", "a"},
      {"/.hidden/..x", "/.hidden/..x"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanPath(c.in), c.out) << c.in;
}

TEST(BaseName, LastElement) {
  // Trailing slashes are ignored; an empty path gives "." and a path of only slashes gives "/".
  EXPECT_EQ(BaseName(""), ".");
  EXPECT_EQ(BaseName("///"), "/");
  EXPECT_EQ(BaseName("/a/b"), "b");
  EXPECT_EQ(BaseName("/a/b//"), "b");
  EXPECT_EQ(BaseName("name"), "name");
}

}  // namespace
}  // namespace nimbo::explorer
