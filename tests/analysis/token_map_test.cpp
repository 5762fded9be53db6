/*
 * Checks TokenMap's text loading and the custom token map type. LoadLine splits one line into
 * words and LoadBytes reads many lines at once. CustomTokenMapTest builds each map through a fresh
 * registry::Cache whose file directory is directory_. It works inside a temporary tree holding
 * nested files and two symlinks: one leads out of the maps directory and one stays inside.
 */
#include "analysis/token_map.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "analysis/tokenmap/custom_token_map.h"
#include "registry/cache.h"

namespace nimbo::analysis {
namespace {

namespace fs = std::filesystem;

// Both # and | start a comment, even in the middle of a word, so "a|b c" gives only a. Tabs and a
// trailing carriage return count as white space.
TEST(TokenMapTest, LinesSplitAtWhiteSpaceAndStopAtComments) {
  const struct {
    std::string_view line;
    std::vector<std::string_view> words;
  } cases[] = {
      {"two words # a comment", {"two", "words"}},
      {"|a comment only", {}},
      {"  spaced\tout\r", {"spaced", "out"}},
      {"a|b c", {"a"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    TokenMap map;
    map.LoadLine(c.line);
    EXPECT_EQ(map.size(), c.words.size()) << c.line;
    for (std::string_view word : c.words) EXPECT_TRUE(map.Contains(word)) << c.line << " / " << word;
  }
}

TEST(TokenMapTest, LoadBytesReadsTheLastLineWithoutNewline) {
  TokenMap map;
  // Blank lines add nothing, and the final line without a newline still counts: one, two, three.
  map.LoadBytes("one\n\ntwo # x\nthree");
  EXPECT_EQ(map.size(), 3u);
  EXPECT_TRUE(map.Contains("three"));
  EXPECT_FALSE(map.Contains("x"));
}

class CustomTokenMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs before each test, but the static flag registers the custom type only once per
    // process.
    static bool registered = false;
    if (!registered) tokenmap::RegisterCustomTokenMap(), registered = true;
    // The process id keeps concurrent test processes apart, and remove_all clears any tree left by
    // an earlier run.
    root_ = fs::temp_directory_path() / ("nimbo_token_map_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "maps" / "sub");
    write(root_ / "maps" / "words.txt", "alpha beta\n# comment\ngamma");
    write(root_ / "maps" / "sub" / "more.txt", "delta");
    write(root_ / "secret.txt", "hidden");
    // escape.txt leads out of maps to secret.txt; alias.txt stays inside and points at words.txt.
    fs::create_symlink(root_ / "secret.txt", root_ / "maps" / "escape.txt");
    fs::create_symlink(root_ / "maps" / "words.txt", root_ / "maps" / "alias.txt");
  }
  void TearDown() override {
    fs::remove_all(root_);
  }
  static void write(const fs::path& path, std::string_view text) { std::ofstream(path) << text; }

  Result<std::shared_ptr<const TokenMap>> define(const boost::json::object& config) {
    // Each call makes a fresh cache that reads directory_ as it is at that moment, so tests set
    // directory_ before calling.
    registry::Cache cache(directory_);
    return cache.Define<analysis::TokenMap>("m", config);
  }

  fs::path root_;
  fs::path directory_;  // the cache's file directory; none by default
};

TEST_F(CustomTokenMapTest, InlineTokensSkipNonStrings) {
  // Non-string entries in tokens are skipped, and a string in place of a list counts as giving no
  // tokens.
  auto map = define({{"type", "custom"}, {"tokens", {"a", 1, "b", nullptr}}});
  ASSERT_TRUE(map) << map.error().message();
  EXPECT_EQ((*map)->size(), 2u);
  EXPECT_TRUE((*map)->Contains("b"));
  auto none = define({{"type", "custom"}, {"tokens", "a b"}});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "error building token map: must specify filename or list of tokens for token map");
}

TEST_F(CustomTokenMapTest, FilesAreRefusedWithoutADirectory) {
  // A filename is refused without a directory, even though inline tokens are also given.
  auto map = define({{"type", "custom"}, {"filename", "words.txt"}, {"tokens", {"a"}}});
  ASSERT_FALSE(map);
  EXPECT_EQ(map.error().message(),
            "error building token map: token map file 'words.txt' refused: no token map directory is configured");
}

TEST_F(CustomTokenMapTest, FilesResolveOnlyInsideTheDirectory) {
  directory_ = root_ / "maps";
  for (std::string_view name : {"words.txt", "alias.txt", "sub/../words.txt"}) {
    auto map = define({{"type", "custom"}, {"filename", name}});
    // A name containing .. fails even when it would resolve inside maps.
    if (name.find("..") != std::string_view::npos) {
      ASSERT_FALSE(map) << name;
      continue;
    }
    ASSERT_TRUE(map) << name << ": " << map.error().message();
    // words.txt holds alpha, beta and gamma; the comment line adds nothing. alias.txt reads the
    // same file through its symlink.
    EXPECT_EQ((*map)->size(), 3u);
    EXPECT_TRUE((*map)->Contains("gamma"));
  }
  auto nested = define({{"type", "custom"}, {"filename", "sub/more.txt"}});
  ASSERT_TRUE(nested);
  EXPECT_TRUE((*nested)->Contains("delta"));

  const std::string absolute = (root_ / "maps" / "words.txt").string();
  for (std::string_view name : {std::string_view(absolute), std::string_view("../secret.txt"),
                                std::string_view("escape.txt"), std::string_view("")}) {
    auto map = define({{"type", "custom"}, {"filename", name}});
    // An absolute path, a parent escape, a symlink leading outside and an empty name all get the
    // same refusal.
    ASSERT_FALSE(map) << name;
    EXPECT_EQ(map.error().message(), "error building token map: token map file '" + std::string(name) +
                                         "' must be a relative path inside the token map directory");
  }
  auto missing = define({{"type", "custom"}, {"filename", "nope.txt"}});
  ASSERT_FALSE(missing);
  // Only checks that the message names the missing file.
  EXPECT_NE(missing.error().message().find("nope.txt"), std::string::npos);
  auto directory = define({{"type", "custom"}, {"filename", "sub"}});
  ASSERT_FALSE(directory);
  // A directory name is refused because it is not a regular file.
  EXPECT_EQ(directory.error().message(), "error building token map: token map file 'sub' is not a regular file");
}

}  // namespace
}  // namespace nimbo::analysis
