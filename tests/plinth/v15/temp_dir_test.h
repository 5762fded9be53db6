#pragma once
// A test whose files live in a fresh temporary directory, removed after.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace nimbo::plinth::v15::testing {

class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "plinth-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string File(const std::string& name) const { return (std::filesystem::path(dir_) / name).string(); }

  std::string dir_;
};

}  // namespace nimbo::plinth::v15::testing
