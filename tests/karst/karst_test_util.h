#pragma once
// Helpers shared by the store's tests: a scratch directory, raw file access
// and a model of a store's contents.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "karst/checker.h"
#include "karst/db.h"

namespace nimbo::karst::testing {

class ScratchDir {
 public:
  ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "karst-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~ScratchDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

 private:
  std::string path_;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadRange(const std::string& path, uint64_t offset, size_t size) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string out(size, '\0');
  in.read(out.data(), static_cast<std::streamsize>(size));
  out.resize(static_cast<size_t>(in.gcount()));
  return out;
}

inline void WriteBytes(const std::string& path, uint64_t offset, std::string_view bytes) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::unique_ptr<DB> MustOpen(const std::string& path, Options options = {}) {
  auto db = DB::Open(path, 0644, options);
  EXPECT_TRUE(db.has_value()) << (db ? "" : db.error().message());
  return db ? std::move(*db) : nullptr;
}

// Contents of a store: "path/of/bucket" -> key -> value; nested bucket names
// are joined with '/', and a bucket that exists but is empty has an entry.
using Contents = std::map<std::string, std::map<std::string, std::string>>;

inline Status DumpBucket(Bucket& b, const std::string& path, Contents* out) {
  (*out)[path];
  std::vector<std::string> nested;
  NIMBO_RETURN_IF_ERROR(b.ForEach([&](const Entry& e) -> Status {
    if (e.is_bucket) {
      nested.emplace_back(e.key);
    } else {
      (*out)[path][std::string(e.key)] = std::string(e.value);
    }
    return {};
  }));
  for (const std::string& name : nested) {
    Bucket* child = b.Nested(name);
    if (child == nullptr) return Fail(Error("nested bucket vanished: " + name));
    NIMBO_RETURN_IF_ERROR(DumpBucket(*child, path + "/" + name, out));
  }
  return {};
}

inline Result<Contents> Dump(DB& db) {
  Contents out;
  auto done = db.View([&](Tx& tx) {
    return tx.ForEach([&](std::string_view name, Bucket& b) { return DumpBucket(b, std::string(name), &out); });
  });
  if (!done) return Fail(done.error());
  return out;
}

inline std::vector<std::string> CheckDb(DB& db) {
  std::vector<std::string> problems;
  auto done = db.View([&](Tx& tx) {
    problems = Check(tx);
    return Status{};
  });
  if (!done) problems.push_back(done.error().message());
  return problems;
}

#define KARST_ASSERT_OK(expr)                                              \
  do {                                                                     \
    auto karst_status_ = (expr);                                           \
    ASSERT_TRUE(karst_status_.has_value()) << karst_status_.error().message(); \
  } while (0)

}  // namespace nimbo::karst::testing
