/*
 * Tests bindataRead, the gzip reader, and the AssetTable built over compressed entries. On failure
 * bindataRead reports the name it was given, quoted and escaped, followed by the cause. AssetTable
 * answers content, info and directory lookups by path and accepts either kind of slash as a
 * separator. It refuses, at construction, a table with two roots, a file used as a directory, or a
 * repeated path. The last test checks the generated table against the source files it came from.
 */
#include "explorer/asset_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "explorer/bindata_read.h"
#include "gzip_fixture.h"

namespace nimbo::explorer {
namespace testing {
const AssetTable& TestAssets();
}  // namespace testing
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using testing::FixtureTable;
using testing::Gzip;

TEST(BindataRead, InflatesOneOrMoreMembers) {
  EXPECT_EQ(bindataRead(Gzip("hello"), "a").value(), "hello");
  // Even an empty input makes a valid gzip member, and it inflates to an empty string.
  EXPECT_EQ(bindataRead(Gzip(""), "a").value(), "");
  // Members written one after another read as one stream.
  EXPECT_EQ(bindataRead(Gzip("hello, ") + Gzip("world"), "a").value(), "hello, world");
}

TEST(BindataRead, FailsWithNameAndCause) {
  const std::string good = Gzip("some content that is long enough to corrupt in the middle");
  std::string badData = good;
  // These bytes corrupt the compressed body. What the reader then reports depends on how the data
  // breaks, so only the prefix of the message is checked below.
  badData[12] ^= 0x55;
  badData[13] ^= 0x55;
  std::string badChecksum = good;
  // A gzip member ends with a 4-byte CRC-32 and then a 4-byte size. Offset size-6 therefore falls
  // inside the CRC, so the data inflates but fails its check.
  badChecksum[badChecksum.size() - 6] ^= 0x01;

  struct Case {
    std::string data;
    std::string message;
  };
  // The name "x\ty" holds a tab, which the message shows escaped inside quotes. Empty input gives
  // EOF and a cut member gives unexpected EOF. Bytes after a complete member are read as a new
  // member, so they give invalid header.
  const Case cases[] = {
      {"", "Read \"x\\ty\": EOF"},
      {"not gzip at all", "Read \"x\\ty\": gzip: invalid header"},
      {good.substr(0, 5), "Read \"x\\ty\": unexpected EOF"},
      {good.substr(0, good.size() - 3), "Read \"x\\ty\": unexpected EOF"},
      {badChecksum, "Read \"x\\ty\": incorrect data check"},
      {good + "trailing garbage", "Read \"x\\ty\": gzip: invalid header"},
  };
  for (const Case& c : cases) {
    auto result = bindataRead(c.data, "x\ty");
    ASSERT_FALSE(result) << c.message;
    EXPECT_EQ(result.error().message(), c.message);
  }
  auto corrupt = bindataRead(badData, "x\ty");
  ASSERT_FALSE(corrupt);
  EXPECT_THAT(corrupt.error().message(), ::testing::StartsWith("Read \"x\\ty\": "));
}

class AssetTableTest : public ::testing::Test {
 protected:
  // fixture_ is declared before table_, so the fixture exists before table_ is bound to the table
  // that Build returns.
  AssetTableTest()
      : table_(fixture_.Add("static/index.html", "<p>home</p>", 1000)
                   .Add("static/css/app.css", "body{}", 1001)
                   .Add("static/lib/a/b.js", "var b;", 1002)
                   .AddRaw("static/broken.js", "\x1f\x8b garbage", 1003)
                   .Build()) {}

  FixtureTable fixture_;
  const AssetTable& table_;
};

TEST_F(AssetTableTest, AssetAndInfoByPathWithEitherSlash) {
  EXPECT_EQ(table_.Asset("static/css/app.css").value(), "body{}");
  EXPECT_EQ(table_.Asset("static\\css\\app.css").value(), "body{}");

  auto info = table_.AssetInfo("static\\lib/a\\b.js");
  ASSERT_TRUE(info);
  // The name comes back with forward slashes, even when the request used backslashes.
  EXPECT_EQ(info->name, "static/lib/a/b.js");
  // The size is the inflated length, 6 for "var b;". The mode is 0644 for a file entry.
  EXPECT_EQ(info->size, 6);
  EXPECT_EQ(info->mode, 0644u);
  EXPECT_FALSE(info->IsDir());
  EXPECT_EQ(info->modTime.time_since_epoch().count(), 1002);

  auto both = table_.AssetWithInfo("static/index.html");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->bytes, "<p>home</p>");
  EXPECT_EQ(both->info.modTime.time_since_epoch().count(), 1000);
}

TEST_F(AssetTableTest, ErrorsNameThePathAsGiven) {
  struct Case {
    Result<std::string> (*call)(const AssetTable&, std::string_view);
    std::string_view name;
    std::string_view message;
  };
  // Neither lambda captures anything, so both convert to the function pointer in Case. info
  // reduces AssetInfo to its name so that both share the Result<std::string> shape.
  auto asset = [](const AssetTable& t, std::string_view n) { return t.Asset(n); };
  auto info = [](const AssetTable& t, std::string_view n) -> Result<std::string> {
    auto i = t.AssetInfo(n);
    if (!i) return Fail(i.error());
    return i->name;
  };
  // The outer message keeps the path as given, backslashes included, while the inner read error
  // shows the stored path with forward slashes. A directory passed to Asset counts as not found.
  const Case cases[] = {
      {asset, "static\\nope.js", "Asset static\\nope.js not found"},
      {asset, "static/css", "Asset static/css not found"},
      {info, "static\\nope.js", "AssetInfo static\\nope.js not found"},
      {asset, "static\\broken.js",
       "Asset static\\broken.js can't read by error: Read \"static/broken.js\": gzip: invalid header"},
      {info, "static/broken.js",
       "AssetInfo static/broken.js can't read by error: Read \"static/broken.js\": gzip: invalid header"},
  };
  for (const Case& c : cases) {
    auto result = c.call(table_, c.name);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().message(), c.message);
  }
}

TEST_F(AssetTableTest, AssetDirWalksTheTree) {
  EXPECT_EQ(table_.RootName(), "static");
  // The empty path lists the single root.
  EXPECT_THAT(table_.AssetDir("").value(), ElementsAre("static"));
  EXPECT_THAT(table_.AssetDir("static").value(),
              UnorderedElementsAre("broken.js", "css", "index.html", "lib"));
  EXPECT_THAT(table_.AssetDir("static\\lib\\a").value(), ElementsAre("b.js"));

  // A file, a missing path, a trailing slash and an empty segment all fail as not found. Only the
  // slash kind is normalized.
  for (std::string_view name : {"static/index.html", "static/nope", "nope", "static/", "static//css"}) {
    auto result = table_.AssetDir(name);
    ASSERT_FALSE(result) << name;
    EXPECT_EQ(result.error().message(), "Asset " + std::string(name) + " not found");
  }
}

// The constructor must abort the process. For the last two tables the death message must name the
// offending path; the empty pattern accepts any output.
TEST(AssetTableDeathTest, RefusesAnInconsistentTable) {
  const std::string z = Gzip("x");
  const AssetEntry twoRoots[] = {{"a/x", z, 1, 0}, {"b/x", z, 1, 0}};
  EXPECT_DEATH(AssetTable{twoRoots}, "");
  const AssetEntry fileAndDir[] = {{"a/x", z, 1, 0}, {"a/x/y", z, 1, 0}};
  EXPECT_DEATH(AssetTable{fileAndDir}, "a/x/y");
  const AssetEntry duplicate[] = {{"a/x", z, 1, 0}, {"a/x", z, 1, 0}};
  EXPECT_DEATH(AssetTable{duplicate}, "a/x");
}

// Reads a source file in binary. If it cannot be opened, the stream insert fails and the result is
// empty, which the caller asserts against.
std::string readSource(const std::string& relative) {
  std::ifstream in(std::string(NIMBO_TESTDATA_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The generator's output: every file of the source tree, with its exact
// content and size, and a modification time of its own.
TEST(GeneratedAssetTable, HoldsTheSourceTree) {
  const AssetTable& table = testing::TestAssets();
  // The generated table has "static" as its root.
  EXPECT_THAT(table.AssetDir("static").value(), UnorderedElementsAre("css", "docs", "index.html"));
  EXPECT_THAT(table.AssetDir("static/docs").value(), UnorderedElementsAre("data.json", "notes.md"));

  std::set<int64_t> times;
  for (std::string name : {"index.html", "css/app.css", "docs/data.json", "docs/notes.md"}) {
    const std::string source = readSource(name);
    ASSERT_FALSE(source.empty()) << name;
    auto found = table.AssetWithInfo("static/" + name);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(found->bytes, source);
    EXPECT_EQ(found->info.size, static_cast<int64_t>(source.size()));
    EXPECT_GT(found->info.modTime.time_since_epoch().count(), 0);
    times.insert(found->info.modTime.time_since_epoch().count());
  }
  // Four distinct values show that each file got its own modification time, not one shared time.
  EXPECT_EQ(times.size(), 4u);
}

}  // namespace
}  // namespace nimbo::explorer
