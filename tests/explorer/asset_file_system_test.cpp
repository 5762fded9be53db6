/*
 * Tests the file system view built over an asset table. A fixture table holds entries under one
 * root, "static-x", and NewAssetFileSystem serves them with that root left out of the path, so
 * "/js/app.js" reaches "static-x/js/app.js". Files are expected to come back inflated, with their
 * name and modification time. Directories are expected to list their entries with a kind flag and
 * to carry no time. A missing path should give a not-exist error, while an entry that fails to
 * inflate should give a different error that carries the read cause.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "explorer/asset_table.h"
#include "explorer/file_system.h"
#include "gzip_fixture.h"

namespace nimbo::explorer {
namespace {

using ::testing::UnorderedElementsAre;

// Reduces a listing to (name, isDir) pairs, so it can be compared without regard to order.
std::vector<std::pair<std::string, bool>> entriesOf(const OpenedFile& dir) {
  std::vector<std::pair<std::string, bool>> out;
  for (const DirEntry& e : dir.entries) out.emplace_back(e.name, e.isDir);
  return out;
}

class AssetFileSystemTest : public ::testing::Test {
 protected:
  // fixture_ is declared before fs_, so it is built first and Build can be called while fs_ is
  // being initialized. AddRaw stores its bytes as given rather than compressing them, and these
  // bytes do not inflate.
  AssetFileSystemTest()
      : fs_(NewAssetFileSystem(fixture_.Add("static-x/index.html", "home", 500)
                                   .Add("static-x/js/app.js", "app()", 501)
                                   .Add("static-x/js/lib/d3.js", "d3", 502)
                                   .AddRaw("static-x/js/broken.js", "\x1f\x8b\x08 not deflate", 503)
                                   .Build())) {}

  testing::FixtureTable fixture_;
  std::unique_ptr<FileSystem> fs_;
};

TEST_F(AssetFileSystemTest, OpensFilesBelowTheRootChild) {
  auto file = fs_->Open("/js/app.js");
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->isDir);
  EXPECT_EQ(file->name, "app.js");
  EXPECT_EQ(file->content, "app()");
  ASSERT_TRUE(file->modTime);
  // The time is the number the fixture was given, 501, read back as a count since the epoch.
  EXPECT_EQ(file->modTime->time_since_epoch().count(), 501);

  // Dot segments are resolved after the prefix is joined on.
  auto dotted = fs_->Open("/js/lib/../app.js");
  ASSERT_TRUE(dotted);
  EXPECT_EQ(dotted->content, "app()");
}

TEST_F(AssetFileSystemTest, OpensDirectoriesWithTheirKinds) {
  auto root = fs_->Open("/");
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->isDir);
  // The root and other directories carry no modification time, unlike files.
  EXPECT_FALSE(root->modTime);
  EXPECT_THAT(entriesOf(*root),
              UnorderedElementsAre(std::pair<std::string, bool>{"index.html", false},
                                   std::pair<std::string, bool>{"js", true}));

  auto js = fs_->Open("/js");
  ASSERT_TRUE(js);
  EXPECT_THAT(entriesOf(*js), UnorderedElementsAre(std::pair<std::string, bool>{"app.js", false},
                                                   std::pair<std::string, bool>{"broken.js", false},
                                                   std::pair<std::string, bool>{"lib", true}));
}

TEST_F(AssetFileSystemTest, MissesAreNotExistAndCorruptionIsNot) {
  // Each name is a miss: a missing file, a path below a file, a climb above the root, and a name
  // that differs only in case, because lookups are case-sensitive.
  for (std::string_view name : {"/nope.js", "/js/app.js/x", "/../../x", "/JS/app.js"}) {
    auto missing = fs_->Open(name);
    ASSERT_FALSE(missing) << name;
    EXPECT_TRUE(IsNotExist(missing.error())) << name << ": " << missing.error().message();
  }
  auto broken = fs_->Open("/js/broken.js");
  ASSERT_FALSE(broken);
  EXPECT_FALSE(IsNotExist(broken.error()));
  // The error names the stored path, root included, and not the path that was requested.
  EXPECT_THAT(broken.error().message(),
              ::testing::StartsWith("Asset static-x/js/broken.js can't read by error: Read \"static-x/js/broken.js\": "));
}

}  // namespace
}  // namespace nimbo::explorer
