// Damaged files: every read stays inside the file, and damage surfaces as
// an error from the transaction and from the checker.

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "karst/meta.h"
#include "karst/page.h"
#include "karst_test_util.h"

namespace nimbo::karst {
namespace {

using testing::MustOpen;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteBytes;

constexpr uint32_t kPage = 1024;

// Reads everything the file holds through cursors, nested buckets and point
// lookups; returns the transaction's error.
Status ReadEverything(DB& db) {
  return db.View([](Tx& tx) -> Status {
    std::function<void(Bucket&, int)> walk = [&](Bucket& b, int depth) {
      Cursor c = b.Cursor();
      for (c.SeekToFirst(); c.Valid(); c.Next()) {
        if (c.is_bucket() && depth < 8) {
          if (Bucket* child = b.Nested(c.key())) walk(*child, depth + 1);
        } else {
          (void)b.Get(c.key());
        }
      }
      for (c.SeekToLast(); c.Valid(); c.Prev()) {
      }
      c.Seek("k0500");
      (void)b.Get("k0250");
    };
    (void)tx.ForEach([&](std::string_view, Bucket& b) {
      walk(b, 0);
      return Status{};
    });
    return {};
  });
}

class KarstDamage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    auto db = MustOpen(dir_->File("pristine"), Options{.no_sync = true, .page_size = kPage});
    KARST_ASSERT_OK(db->Update([](Tx& tx) -> Status {
      Bucket* a = *tx.CreateBucket("a");
      for (int i = 0; i < 800; ++i) NIMBO_RETURN_IF_ERROR(a->Put(fmt::format("k{:04}", i), std::string(i % 50, 'v')));
      NIMBO_RETURN_IF_ERROR(a->Put("huge", std::string(3000, 'h')));
      Bucket* small = *a->CreateBucket("small");
      NIMBO_RETURN_IF_ERROR(small->Put("x", "y"));
      Bucket* big = *a->CreateBucket("big");
      for (int i = 0; i < 200; ++i) NIMBO_RETURN_IF_ERROR(big->Put(fmt::format("k{:04}", i), "value"));
      return {};
    }));
    KARST_ASSERT_OK(db->Update([](Tx& tx) -> Status {
      for (int i = 0; i < 800; i += 3) NIMBO_RETURN_IF_ERROR(tx.Bucket("a")->Delete(fmt::format("k{:04}", i)));
      return {};
    }));
    db.reset();
    pristine_ = new std::string(ReadFile(dir_->File("pristine")));
  }
  static void TearDownTestSuite() {
    delete pristine_;
    delete dir_;
  }

  // A copy of the pristine file with `edit` applied.
  std::string Damaged(const std::function<void(std::string&)>& edit) {
    std::string bytes = *pristine_;
    edit(bytes);
    std::string path = dir_->File(fmt::format("damaged{}", counter_++));
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Page number of the current root of bucket "a" and the current meta.
  static Meta CurrentMeta(const std::string& file) {
    Meta m0 = Meta::Decode(reinterpret_cast<const uint8_t*>(file.data()) + kPageHeaderSize);
    Meta m1 = Meta::Decode(reinterpret_cast<const uint8_t*>(file.data()) + kPage + kPageHeaderSize);
    return m0.txid > m1.txid ? m0 : m1;
  }
  static Pgid BucketRoot(const std::string& file, std::string_view name) {
    Meta m = CurrentMeta(file);
    PageView root(reinterpret_cast<const uint8_t*>(file.data()) + m.root.root * kPage, kPage);
    for (size_t i = 0; i < root.count(); ++i) {
      LeafElement e;
      if (root.Leaf(i, &e) && e.key == name) return ReadBucketHeader(e.value).root;
    }
    return 0;
  }

  // The leaf under `root` where `key` belongs, and the root of the nested
  // bucket `name` in `leaf`.
  static Pgid LeafFor(Pgid root, std::string_view key) {
    for (Pgid id = root;;) {
      PageView page(reinterpret_cast<const uint8_t*>(pristine_->data()) + id * kPage, kPage);
      if (page.is_leaf()) return id;
      BranchElement e, chosen;
      for (size_t i = 0; i < page.count() && page.Branch(i, &e) && (i == 0 || e.key <= key); ++i) chosen = e;
      id = chosen.child;
    }
  }
  static Pgid NestedRoot(Pgid leaf, std::string_view name) {
    PageView page(reinterpret_cast<const uint8_t*>(pristine_->data()) + leaf * kPage, kPage);
    for (size_t i = 0; i < page.count(); ++i) {
      LeafElement e;
      if (page.Leaf(i, &e) && e.key == name) return ReadBucketHeader(e.value).root;
    }
    return 0;
  }

  static ScratchDir* dir_;
  static std::string* pristine_;
  int counter_ = 0;
};

ScratchDir* KarstDamage::dir_ = nullptr;
std::string* KarstDamage::pristine_ = nullptr;

TEST_F(KarstDamage, PristineFileIsConsistent) {
  auto db = MustOpen(Damaged([](std::string&) {}), Options{.read_only = true});
  KARST_ASSERT_OK(ReadEverything(*db));
  EXPECT_TRUE(testing::CheckDb(*db).empty());
}

TEST_F(KarstDamage, TargetedDamageIsReportedNotFollowed) {
  Pgid root = BucketRoot(*pristine_, "a");
  ASSERT_NE(root, 0u);
  PageView branch(reinterpret_cast<const uint8_t*>(pristine_->data()) + root * kPage, kPage);
  ASSERT_FALSE(branch.is_leaf()) << "bucket a spans several pages";
  uint64_t at = root * kPage;
  struct Case {
    const char* name;
    uint64_t offset;
    std::string bytes;
  } cases[] = {
      {"branch child past the end", at + kPageHeaderSize + 8, std::string(8, '\x7f')},
      {"branch child is a meta page", at + kPageHeaderSize + 8, std::string("\x01\0\0\0\0\0\0\0", 8)},
      {"branch key past the page", at + kPageHeaderSize, std::string("\xff\xff\0\0", 4)},
      {"element count past the page", at + 10, std::string("\xff\x0f", 2)},
      {"header names another page", at, std::string("\x02", 1)},
      {"overflow run past the end", at + 12, std::string("\xff\xff\xff\x00", 4)},
      {"neither branch nor leaf", at + 8, std::string("\x10\x00", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = Damaged([&](std::string& b) { b.replace(c.offset, c.bytes.size(), c.bytes); });
    auto db = MustOpen(path, Options{.read_only = true});
    ASSERT_TRUE(db);
    auto read = ReadEverything(*db);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().code(), kDamagedPage) << read.error().message();
    EXPECT_FALSE(testing::CheckDb(*db).empty());
    // A writer refuses to commit on top of what it could not read.
    db.reset();
    db = MustOpen(path);
    if (!db) continue;
    // "aaa" sorts before every key, so it goes through the damaged element.
    auto wrote = db->Update([](Tx& tx) { return tx.Bucket("a")->Put("aaa", "new"); });
    EXPECT_FALSE(wrote);
  }
}

TEST_F(KarstDamage, LeafElementPastItsPage) {
  // Find the leaf that holds k0001 and point its first key outside the page.
  Pgid leaf = LeafFor(BucketRoot(*pristine_, "a"), "k0001");
  PageView page(reinterpret_cast<const uint8_t*>(pristine_->data()) + leaf * kPage, kPage);
  ASSERT_EQ(page.Key(0), "k0001");
  struct { Pgid child; } first{leaf};
  std::string path = Damaged([&](std::string& b) {
    b.replace(first.child * kPage + kPageHeaderSize + 8, 4, std::string("\xff\xff\x00\x00", 4));
  });
  const std::string expected = fmt::format("damaged page {}: leaf element outside the page", first.child);
  auto db = MustOpen(path, Options{.read_only = true});
  auto read = db->View([](Tx& tx) -> Status {
    EXPECT_EQ(tx.Bucket("a")->Get("k0001"), std::nullopt);
    return {};
  });
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), expected);
  // A cursor that walks into the damage stops with the error, and stays
  // stopped: seeking back to keys it could read does not hide it.
  (void)db->View([&](Tx& tx) -> Status {
    Cursor c = tx.Bucket("a")->Cursor();
    int walked = 0;
    for (c.SeekToFirst(); c.Valid(); c.Next()) ++walked;
    EXPECT_GT(walked, 0);
    EXPECT_FALSE(c.Valid());
    EXPECT_EQ(c.status() ? "" : c.status().error().message(), expected);
    c.SeekToFirst();
    EXPECT_FALSE(c.Valid());
    EXPECT_FALSE(c.status());
    return {};
  });
  auto problems = testing::CheckDb(*db);
  ASSERT_FALSE(problems.empty());
  EXPECT_NE(problems.front().find("outside the page"), std::string::npos) << problems.front();
}

TEST_F(KarstDamage, CheckerFindsLostAndDoublyUsedPages) {
  Meta m = CurrentMeta(*pristine_);
  // Point the second child of "a" at the first: one page reachable twice,
  // another reachable from nowhere.
  Pgid root = BucketRoot(*pristine_, "a");
  PageView branch(reinterpret_cast<const uint8_t*>(pristine_->data()) + root * kPage, kPage);
  BranchElement first;
  ASSERT_TRUE(branch.Branch(0, &first));
  std::string path = Damaged([&](std::string& b) {
    std::string child(8, '\0');
    Store64(reinterpret_cast<uint8_t*>(child.data()), first.child);
    b.replace(root * kPage + kPageHeaderSize + kElementSize + 8, 8, child);
  });
  auto db = MustOpen(path, Options{.read_only = true});
  auto problems = testing::CheckDb(*db);
  std::string all;
  for (auto& p : problems) all += p + "\n";
  EXPECT_NE(all.find("reachable more than once"), std::string::npos) << all;
  EXPECT_NE(all.find("neither reachable nor free"), std::string::npos) << all;
  (void)m;
}

TEST_F(KarstDamage, FreeListNamingALivePageFailsTheCommit) {
  Pgid leaf = LeafFor(BucketRoot(*pristine_, "a"), "k0001");
  Meta m = CurrentMeta(*pristine_);
  std::string path = Damaged([&](std::string& b) {
    uint8_t* page = reinterpret_cast<uint8_t*>(b.data()) + m.freelist * kPage;
    std::vector<Pgid> ids(Load16(page + 10));
    std::memcpy(ids.data(), page + kPageHeaderSize, ids.size() * 8);
    ids.insert(std::lower_bound(ids.begin(), ids.end(), leaf), leaf);
    ASSERT_LE(kPageHeaderSize + ids.size() * 8, (Load32(page + 12) + 1) * kPage);
    Store16(page + 10, static_cast<uint16_t>(ids.size()));
    std::memcpy(page + kPageHeaderSize, ids.data(), ids.size() * 8);
  });
  auto db = MustOpen(path);
  ASSERT_TRUE(db);
  // Rewriting the leaf frees its page, which the free list already holds.
  auto wrote = db->Update([](Tx& tx) { return tx.Bucket("a")->Put("k0001", "new"); });
  ASSERT_FALSE(wrote);
  EXPECT_EQ(wrote.error().message(), fmt::format("damaged page {}: page freed twice", leaf));
  (void)db->View([](Tx& tx) -> Status {
    EXPECT_EQ(tx.Bucket("a")->Get("k0001"), "v");
    return {};
  });
}

TEST_F(KarstDamage, PageSharedByTwoBranchesFailsDeletingItsBucket) {
  // The second child of bucket a/big's root names the first child again.
  Pgid root = NestedRoot(LeafFor(BucketRoot(*pristine_, "a"), "big"), "big");
  ASSERT_NE(root, 0u);
  PageView branch(reinterpret_cast<const uint8_t*>(pristine_->data()) + root * kPage, kPage);
  ASSERT_FALSE(branch.is_leaf());
  BranchElement first;
  ASSERT_TRUE(branch.Branch(0, &first));
  std::string path = Damaged([&](std::string& b) {
    Store64(reinterpret_cast<uint8_t*>(b.data()) + root * kPage + kPageHeaderSize + kElementSize + 8, first.child);
  });
  const std::string expected = fmt::format("damaged page {}: page freed twice", first.child);
  auto db = MustOpen(path);
  ASSERT_TRUE(db);
  for (auto remove : {+[](Tx& tx) { return tx.Bucket("a")->DeleteBucket("big"); },
                      +[](Tx& tx) { return tx.DeleteBucket("a"); }}) {
    auto deleted = db->Update(remove);
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().message(), expected);
  }
}

// Bucket "c" is a chain of branches, each with two elements naming the next
// page: 2^40 paths lead to the leaf at the bottom, which a walk that never
// noticed would take forever to follow.
TEST(KarstHostile, BranchesSharingPagesEndWalksWithAnError) {
  constexpr Pgid kDepth = 40;
  constexpr Pgid kLeaf = 4 + kDepth;
  ScratchDir dir;
  std::string path = dir.File("chain");
  testing::RawFile file(kPage, kLeaf + 1);
  file.Leaf(3, {{kBucketLeafFlag, "c", testing::RawFile::BucketValue(4)}});
  for (Pgid p = 4; p < kLeaf; ++p) file.Branch(p, {{"a", p + 1}, {"b", p + 1}});
  file.Leaf(kLeaf, {{0, "a", "v"}});
  file.Save(path);

  auto expect_damaged = [](const Status& s) {
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().code(), kDamagedPage) << s.error().message();
  };
  auto db = MustOpen(path, Options{.read_only = true});
  ASSERT_TRUE(db);
  expect_damaged(db->View([](Tx& tx) { return tx.Bucket("c")->ForEach([](const Entry&) { return Status{}; }); }));
  (void)db->View([&](Tx& tx) -> Status {
    Cursor c = tx.Bucket("c")->Cursor();
    for (c.SeekToLast(); c.Valid(); c.Prev()) {
    }
    expect_damaged(c.status());
    return {};
  });
  db.reset();
  db = MustOpen(path);
  ASSERT_TRUE(db);
  expect_damaged(db->Update([](Tx& tx) { return tx.DeleteBucket("c"); }));
}

// A leaf whose keys are out of order gives out nested bucket "c"; a later
// put moves the search away from it before the commit writes it back.
TEST(KarstHostile, NestedBucketLostInAnUnsortedLeafFailsTheCommit) {
  ScratchDir dir;
  std::string path = dir.File("unsorted");
  testing::RawFile file(kPage, 5);
  file.Leaf(3, {{kBucketLeafFlag, "t", testing::RawFile::BucketValue(4)}});
  file.Leaf(4, {{0, "b", "1"}, {kBucketLeafFlag, "c", testing::RawFile::InlineBucketValue({})}, {0, "a", "2"}});
  file.Save(path);
  auto db = MustOpen(path);
  ASSERT_TRUE(db);
  auto wrote = db->Update([](Tx& tx) -> Status {
    Bucket* t = tx.Bucket("t");
    Bucket* c = t->Nested("c");
    if (c == nullptr) return Fail(Error("nested bucket c not found"));
    NIMBO_RETURN_IF_ERROR(c->Put("x", "y"));
    return t->Put("zz", "v");
  });
  ASSERT_FALSE(wrote);
  EXPECT_EQ(wrote.error().message(), "damaged page 4: nested bucket no longer found: keys out of order");
}

// Random bytes over random pages: opening and reading may fail, but only
// with an error.
TEST_F(KarstDamage, RandomDamageNeverEscapesTheFile) {
  std::mt19937_64 rng(7);
  size_t pages = pristine_->size() / kPage;
  int opened = 0, damaged = 0;
  for (int round = 0; round < 300; ++round) {
    std::string path = Damaged([&](std::string& b) {
      int edits = 1 + rng() % 6;
      for (int i = 0; i < edits; ++i) {
        uint64_t page = 2 + rng() % (pages - 2);
        uint64_t offset = page * kPage + (rng() % 4 == 0 ? rng() % 32 : rng() % kPage);
        b[offset] = static_cast<char>(rng());
      }
    });
    auto db = DB::Open(path, 0644, Options{.read_only = true});
    if (!db) continue;
    ++opened;
    if (!ReadEverything(**db)) ++damaged;
    (void)testing::CheckDb(**db);
    std::filesystem::remove(path);
  }
  EXPECT_GT(opened, 250);
  EXPECT_GT(damaged, 0);
}

}  // namespace
}  // namespace nimbo::karst
