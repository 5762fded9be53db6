/*
 * Tests NewDirFileSystem over a real tree that is built under the temporary directory for each
 * test. The tree holds a served directory with files, a file outside it, and a symlink from inside
 * the served directory to a directory outside it. Files and directories should open with their
 * content, listing and stat time. Symlinks should be followed, but ".." paths that escape the root
 * should fail as not-exist. A NUL in the name and a link loop should fail with other errors whose
 * messages name the requested path, not the path on disk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "explorer/file_system.h"

namespace nimbo::explorer {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAre;

class DirFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid in the name keeps concurrent test processes apart, and remove_all clears anything
    // left by an earlier run.
    base_ = fs::temp_directory_path() / ("explorer_dirfs_" + std::to_string(::getpid()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "served/css");
    write(base_ / "secret.txt", "outside");
    write(base_ / "served/index.html", "home");
    write(base_ / "served/css/app.css", "body{}");
    fs::create_directories(base_ / "elsewhere");
    write(base_ / "elsewhere/linked.js", "linked()");
    // The link target lies outside the served root. Reaching it through the link is allowed,
    // unlike reaching outside by "..".
    fs::create_directory_symlink(base_ / "elsewhere", base_ / "served/shared");
    fs_ = NewDirFileSystem((base_ / "served").string());
  }
  void TearDown() override { fs::remove_all(base_); }

  static void write(const fs::path& path, std::string_view content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  fs::path base_;
  std::unique_ptr<FileSystem> fs_;
};

TEST_F(DirFileSystemTest, OpensFilesAndDirectories) {
  auto file = fs_->Open("/css/app.css");
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->isDir);
  EXPECT_EQ(file->name, "app.css");
  EXPECT_EQ(file->content, "body{}");
  struct stat st;
  ASSERT_EQ(::stat((base_ / "served/css/app.css").c_str(), &st), 0);
  ASSERT_TRUE(file->modTime);
  // The time is compared in whole seconds against stat.
  EXPECT_EQ(file->modTime->time_since_epoch().count(), st.st_mtim.tv_sec);

  auto root = fs_->Open("/");
  ASSERT_TRUE(root);
  ASSERT_TRUE(root->isDir);
  std::vector<std::pair<std::string, bool>> entries;
  for (const DirEntry& e : root->entries) entries.emplace_back(e.name, e.isDir);
  // A link to a directory lists as a directory.
  EXPECT_THAT(entries, UnorderedElementsAre(std::pair<std::string, bool>{"index.html", false},
                                            std::pair<std::string, bool>{"css", true},
                                            std::pair<std::string, bool>{"shared", true}));
}

TEST_F(DirFileSystemTest, FollowsLinksButNeverLeavesTheDirectoryByPath) {
  auto linked = fs_->Open("/shared/linked.js");
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->content, "linked()");

  // The list mixes escapes with and without a leading slash, a missing name, and a path below a
  // file. All of them must read as not-exist, so none reveals the file outside.
  for (std::string_view name : {"/../secret.txt", "../secret.txt", "/css/../../secret.txt", "/nope",
                                "/index.html/x"}) {
    auto result = fs_->Open(name);
    ASSERT_FALSE(result) << name;
    EXPECT_TRUE(IsNotExist(result.error())) << name << ": " << result.error().message();
  }
}

TEST_F(DirFileSystemTest, NulInThePathIsRefused) {
  // The system call would stop at the NUL and open "/index.html".
  auto nul = fs_->Open(std::string("/index.html\0.png", 16));
  ASSERT_FALSE(nul);
  EXPECT_FALSE(IsNotExist(nul.error()));
  EXPECT_THAT(nul.error().message(), ::testing::HasSubstr("invalid argument"));
}

TEST_F(DirFileSystemTest, OtherFailuresNameTheRequestNotTheDisk) {
  // The relative target "loop" resolves to the link itself, so opening it fails with too many
  // levels of links.
  fs::create_symlink("loop", base_ / "served/loop");
  auto looped = fs_->Open("/loop");
  ASSERT_FALSE(looped);
  EXPECT_FALSE(IsNotExist(looped.error()));
  // The message uses the requested name "/loop", not the path on disk.
  EXPECT_EQ(looped.error().message(), "open /loop: Too many levels of symbolic links");
}

}  // namespace
}  // namespace nimbo::explorer
