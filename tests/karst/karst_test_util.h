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
#include <utility>
#include <vector>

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

// A store file laid out page by page, for shapes and page sizes the store
// does not write itself: metas (transaction IDs 0 and 1) naming root leaf 3
// and high-water mark `pages`, an empty free list in page 2, and page 3 an
// empty leaf until replaced.
class RawFile {
 public:
  struct LeafItem {
    uint32_t flags;
    std::string key;
    std::string value;
  };

  RawFile(uint32_t page_size, Pgid pages) : page_size_(page_size), bytes_(pages * page_size, '\0') {
    for (Txid i = 0; i < 2; ++i) {
      Meta m;
      m.page_size = page_size;
      m.root = BucketHeader{3, 0};
      m.freelist = 2;
      m.pgid = pages;
      m.txid = i;
      m.EncodePage(Page(i));
    }
    WritePageHeader(Page(2), 2, kFreelistPage, 0, 0);
    Leaf(3, {});
  }

  void Leaf(Pgid id, const std::vector<LeafItem>& items) {
    std::string leaf = LeafBytes(id, items);
    EXPECT_LE(leaf.size(), page_size_) << "raw page overfilled";
    std::memcpy(Page(id), leaf.data(), std::min<size_t>(leaf.size(), page_size_));
  }

  void Branch(Pgid id, const std::vector<std::pair<std::string, Pgid>>& children) {
    uint8_t* p = Page(id);
    WritePageHeader(p, id, kBranchPage, static_cast<uint16_t>(children.size()), 0);
    size_t data = kPageHeaderSize + children.size() * kElementSize;
    for (size_t i = 0; i < children.size(); ++i) {
      uint8_t* e = p + kPageHeaderSize + i * kElementSize;
      Store32(e, static_cast<uint32_t>(data - (e - p)));
      Store32(e + 4, static_cast<uint32_t>(children[i].first.size()));
      Store64(e + 8, children[i].second);
      data = Append(p, data, children[i].first);
    }
  }

  // The value of a leaf item that names a bucket rooted at page `root`.
  static std::string BucketValue(Pgid root) {
    std::string v(kBucketHeaderSize, '\0');
    WriteBucketHeader(reinterpret_cast<uint8_t*>(v.data()), BucketHeader{root, 0});
    return v;
  }
  // The value of a leaf item that names an inline bucket holding `items`.
  static std::string InlineBucketValue(const std::vector<LeafItem>& items) {
    return BucketValue(0) + LeafBytes(0, items);
  }

  // Writes the file, padded with zeros to at least `min_size` bytes.
  void Save(const std::string& path, uint64_t min_size = 0) const {
    std::string bytes = bytes_;
    if (bytes.size() < min_size) bytes.resize(min_size, '\0');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  // A leaf page of exactly the bytes its items need, in the given order.
  static std::string LeafBytes(Pgid id, const std::vector<LeafItem>& items) {
    std::string leaf(kPageHeaderSize + items.size() * kElementSize, '\0');
    auto p = [&] { return reinterpret_cast<uint8_t*>(leaf.data()); };
    WritePageHeader(p(), id, kLeafPage, static_cast<uint16_t>(items.size()), 0);
    for (size_t i = 0, data = leaf.size(); i < items.size(); data += items[i].key.size() + items[i].value.size(), ++i) {
      uint8_t* e = p() + kPageHeaderSize + i * kElementSize;
      Store32(e, items[i].flags);
      Store32(e + 4, static_cast<uint32_t>(data - kPageHeaderSize - i * kElementSize));
      Store32(e + 8, static_cast<uint32_t>(items[i].key.size()));
      Store32(e + 12, static_cast<uint32_t>(items[i].value.size()));
    }
    for (const LeafItem& item : items) leaf += item.key + item.value;
    return leaf;
  }

  uint8_t* Page(Pgid id) { return reinterpret_cast<uint8_t*>(bytes_.data()) + id * page_size_; }
  size_t Append(uint8_t* page, size_t at, std::string_view bytes) {
    EXPECT_LE(at + bytes.size(), page_size_) << "raw page overfilled";
    if (at + bytes.size() <= page_size_) std::memcpy(page + at, bytes.data(), bytes.size());
    return at + bytes.size();
  }

  uint32_t page_size_;
  std::string bytes_;
};

#define KARST_ASSERT_OK(expr)                                              \
  do {                                                                     \
    auto karst_status_ = (expr);                                           \
    ASSERT_TRUE(karst_status_.has_value()) << karst_status_.error().message(); \
  } while (0)

}  // namespace nimbo::karst::testing
