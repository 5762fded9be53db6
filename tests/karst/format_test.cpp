// The file format, byte for byte, and recovery from damaged metas.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <bit>

#include "karst/freelist.h"
#include "karst/meta.h"
#include "karst/page.h"
#include "karst_test_util.h"

namespace nimbo::karst {
namespace {

using testing::CheckDb;
using testing::MustOpen;
using testing::ReadFile;
using testing::ScratchDir;
using testing::WriteBytes;

// Returns a byte pointer `offset` bytes into the string's buffer, so the page and meta decoders
// can read the file image in place. The pointer is valid only while `s` is alive and unchanged.
const uint8_t* Bytes(const std::string& s, uint64_t offset = 0) {
  return reinterpret_cast<const uint8_t*>(s.data()) + offset;
}

// Page `page` starts at page * page_size. Its meta body follows the page header. The page number
// is widened to 64 bits before the multiply so large page sizes cannot overflow an int.
Meta MetaAt(const std::string& file, uint32_t page_size, int page) {
  return Meta::Decode(Bytes(file, uint64_t(page) * page_size + kPageHeaderSize));
}

// The value stored under `key` in the top-level leaf of the current meta.
std::string TopLevelValue(const std::string& file, uint32_t page_size, std::string_view key) {
  // The current meta is the one with the higher txid. This relies on both metas decoding; the
  // checksum is not checked here.
  Meta m0 = MetaAt(file, page_size, 0), m1 = MetaAt(file, page_size, 1);
  const Meta& m = m0.txid > m1.txid ? m0 : m1;
  // The root is expected to be a single leaf, which holds while the top level has only a few small
  // entries. A missing key falls through to the empty string.
  PageView root(Bytes(file, m.root.root * page_size), page_size);
  EXPECT_TRUE(root.is_leaf());
  for (size_t i = 0; i < root.count(); ++i) {
    LeafElement e;
    EXPECT_TRUE(root.Leaf(i, &e));
    if (e.key == key) return std::string(e.value);
  }
  return {};
}

// A fresh file at 4096-byte pages has meta pages 0 and 1, the free list on page 2 and an empty
// root leaf on page 3, so pgid (the next unused page) is 4. Meta i carries txid i, which makes
// meta 1 current.
TEST(KarstFormat, NewFileIsFourPages) {
  ScratchDir dir;
  std::string path = dir.File("db");
  MustOpen(path, Options{.page_size = 4096}).reset();
  std::string file = ReadFile(path);
  ASSERT_EQ(file.size(), 4u * 4096);
  for (int i = 0; i < 2; ++i) {
    PageView page(Bytes(file, i * 4096), 4096);
    EXPECT_EQ(page.id(), uint64_t(i));
    EXPECT_EQ(page.flags(), kMetaPage);
    Meta m = MetaAt(file, 4096, i);
    EXPECT_EQ(m.magic, 0xED0CDAEDu);
    EXPECT_EQ(m.version, 2u);
    EXPECT_EQ(m.page_size, 4096u);
    EXPECT_EQ(m.flags, 0u);
    EXPECT_EQ(m.root.root, 3u);
    EXPECT_EQ(m.root.sequence, 0u);
    EXPECT_EQ(m.freelist, 2u);
    EXPECT_EQ(m.pgid, 4u);
    EXPECT_EQ(m.txid, uint64_t(i));
    EXPECT_EQ(m.checksum, m.Sum());
    EXPECT_NE(m.checksum, 0u);
  }
  PageView freelist(Bytes(file, 2 * 4096), 4096);
  EXPECT_EQ(freelist.id(), 2u);
  EXPECT_EQ(freelist.flags(), kFreelistPage);
  EXPECT_EQ(freelist.count(), 0u);
  PageView leaf(Bytes(file, 3 * 4096), 4096);
  EXPECT_EQ(leaf.id(), 3u);
  EXPECT_EQ(leaf.flags(), kLeafPage);
  EXPECT_EQ(leaf.count(), 0u);
}

// The checksum in the 8 bytes after the first 56 bytes of the meta body is the 64-bit FNV-1a hash
// of those 56 bytes, recomputed here by hand with the standard offset basis and prime.
TEST(KarstFormat, ChecksumIsFnv1aOfTheFirst56Bytes) {
  Meta m;
  m.page_size = 4096;
  m.root = {3, 0};
  m.freelist = 2;
  m.pgid = 4;
  m.txid = 0;
  uint8_t page[4096] = {};
  m.EncodePage(page);
  uint64_t h = 14695981039346656037ull;
  for (int i = 0; i < 56; ++i) h = (h ^ page[kPageHeaderSize + i]) * 1099511628211ull;
  EXPECT_EQ(Load64(page + kPageHeaderSize + 56), h);
}

// The meta written by a commit is page txid % 2. Txid 2 overwrites page 0 and txid 3 overwrites
// page 1, so meta 0 stays at 2 after the second commit. Each meta page keeps its own page id in
// the header.
TEST(KarstFormat, MetasAlternateWithEachCommit) {
  ScratchDir dir;
  std::string path = dir.File("db");
  auto db = MustOpen(path);
  KARST_ASSERT_OK(db->Update([](Tx& tx) { return tx.CreateBucket("a").has_value() ? Status{} : Fail(Error("x")); }));
  std::string file = ReadFile(path);
  EXPECT_EQ(MetaAt(file, 4096, 0).txid, 2u);
  EXPECT_EQ(MetaAt(file, 4096, 1).txid, 1u);
  KARST_ASSERT_OK(db->Update([](Tx& tx) { return tx.CreateBucket("b").has_value() ? Status{} : Fail(Error("x")); }));
  file = ReadFile(path);
  EXPECT_EQ(MetaAt(file, 4096, 0).txid, 2u);
  EXPECT_EQ(MetaAt(file, 4096, 1).txid, 3u);
  EXPECT_EQ(PageView(Bytes(file, 4096), 4096).id(), 1u);
}

// At first the bucket "b" is stored inline: its value is the bucket header with root 0, followed
// by a leaf page image. After 32 items of 32 bytes, 16 + 32 * 32 = 1040 passes a quarter of 4096
// (1024). The bucket then moves to its own page, leaving only the header with a nonzero root.
TEST(KarstFormat, SmallBucketIsInlineUntilAQuarterPage) {
  ScratchDir dir;
  std::string path = dir.File("db");
  auto db = MustOpen(path, Options{.page_size = 4096});
  auto put = [&](int from, int to) {
    KARST_ASSERT_OK(db->Update([&](Tx& tx) -> Status {
      auto b = tx.CreateBucketIfNotExists("b");
      if (!b) return Fail(b.error());
      for (int i = from; i < to; ++i) NIMBO_RETURN_IF_ERROR((*b)->Put(fmt::format("key{:03}", i), "0123456789"));
      return {};
    }));
  };
  put(0, 3);
  std::string value = TopLevelValue(ReadFile(path), 4096, "b");
  ASSERT_GE(value.size(), kBucketHeaderSize + kPageHeaderSize);
  BucketHeader h = ReadBucketHeader(value);
  EXPECT_EQ(h.root, 0u);
  PageView inline_leaf = PageView::InlineLeaf(Bytes(value, kBucketHeaderSize), value.size() - kBucketHeaderSize);
  EXPECT_EQ(inline_leaf.count(), 3u);
  // Each item costs 16 + 6 + 10 bytes: 31 of them pass 1024 with the header.
  put(3, 31);
  value = TopLevelValue(ReadFile(path), 4096, "b");
  EXPECT_EQ(ReadBucketHeader(value).root, 0u) << "16 + 31 * 32 = 1008 bytes still fit";
  put(31, 32);
  value = TopLevelValue(ReadFile(path), 4096, "b");
  EXPECT_EQ(value.size(), kBucketHeaderSize);
  EXPECT_NE(ReadBucketHeader(value).root, 0u);
  EXPECT_TRUE(CheckDb(*db).empty());
}

// With 70000 ids the 16-bit page count cannot hold the total. The count field is set to 0xFFFF and
// the real count goes in the first 8-byte slot, so the page is header + 8 * (70000 + 1) bytes and
// the first id (10) follows in the second slot. Reading the page back yields the same ids in
// order.
TEST(KarstFormat, LargeFreeListStoresItsCountFirst) {
  Freelist list;
  std::vector<Pgid> ids;
  for (Pgid i = 0; i < 70000; ++i) ids.push_back(10 + i * 2);
  list.ReadIds(ids);
  std::vector<uint8_t> page(list.Size());
  EXPECT_EQ(page.size(), kPageHeaderSize + 8 * 70001);
  WritePageHeader(page.data(), 5, 0, 0, 0);
  list.Write(page.data());
  PageView view(page.data(), page.size());
  EXPECT_EQ(view.count(), 0xFFFF);
  EXPECT_EQ(Load64(page.data() + kPageHeaderSize), 70000u);
  EXPECT_EQ(Load64(page.data() + kPageHeaderSize + 8), 10u);
  Freelist back;
  KARST_ASSERT_OK(back.Read(view, 1 << 20));
  EXPECT_EQ(back.AllIds(), ids);
}

// A 70100-page value at 1024-byte pages is deleted with its bucket, so the free list must use the
// long form. Only the two meta pages and the free-list page are read, rather than the whole file.
TEST(KarstFormat, FreeingSeventyThousandPagesWritesTheLongForm) {
  ScratchDir dir;
  std::string path = dir.File("db");
  auto db = MustOpen(path, Options{.no_sync = true, .page_size = 1024});
  std::string big(70100 * 1024, 'x');
  KARST_ASSERT_OK(db->Update([&](Tx& tx) { return (*tx.CreateBucket("b"))->Put("big", big); }));
  KARST_ASSERT_OK(db->Update([&](Tx& tx) { return tx.DeleteBucket("b"); }));
  KARST_ASSERT_OK(db->Update([&](Tx&) { return Status{}; }));
  std::string metas = testing::ReadRange(path, 0, 2048);
  Meta m0 = MetaAt(metas, 1024, 0), m1 = MetaAt(metas, 1024, 1);
  const Meta& m = m0.txid > m1.txid ? m0 : m1;
  std::string list = testing::ReadRange(path, m.freelist * 1024, 1024);
  PageView freelist(Bytes(list), list.size());
  EXPECT_EQ(freelist.count(), 0xFFFF);
  EXPECT_GE(Load64(freelist.data() + kPageHeaderSize), 70000u);
  EXPECT_TRUE(CheckDb(*db).empty());
  db.reset();
  // The reopen passes no page size; 1024 comes from the file. The following 20000-page value fits
  // inside the freed run, so the file does not grow and the data size stays under 72000 pages.
  db = MustOpen(path, Options{.no_sync = true});
  EXPECT_GE(db->Stats().free_pages, 70000u);
  uint64_t size = std::filesystem::file_size(path);
  KARST_ASSERT_OK(db->Update([&](Tx& tx) { return (*tx.CreateBucket("c"))->Put("k", std::string(20000 * 1024, 'y')); }));
  auto tx = db->Begin(false);
  EXPECT_LT((*tx)->Size(), 72000u * 1024) << "the freed run is reused";
  EXPECT_EQ(std::filesystem::file_size(path), size);
  (*tx)->Rollback();
  EXPECT_TRUE(CheckDb(*db).empty());
}

// Each test starts from a file whose two metas hold different values of k. Meta 0 (txid 2) has "a"
// and meta 1 (txid 3) has "b", so a test can tell from Value which meta was used.
class KarstRecovery : public ::testing::Test {
 protected:
  // Two commits: txid 2 (page 0) holds k=a, txid 3 (page 1) holds k=b.
  void SetUp() override {
    auto db = MustOpen(path_);
    KARST_ASSERT_OK(db->Update([](Tx& tx) { return (*tx.CreateBucket("b"))->Put("k", "a"); }));
    KARST_ASSERT_OK(db->Update([](Tx& tx) { return tx.Bucket("b")->Put("k", "b"); }));
  }
  std::string Value(DB& db) {
    std::string out;
    EXPECT_TRUE(db.View([&](Tx& tx) -> Status {
      out = std::string(*tx.Bucket("b")->Get("k"));
      return {};
    }));
    return out;
  }

  // dir_ must be declared before path_: the initializer of path_ calls dir_.File, and members are
  // built in declaration order.
  ScratchDir dir_;
  std::string path_ = dir_.File("db");
};

// Offset 56 of the meta body is the checksum, so one changed byte there invalidates meta 1.
// Opening falls back to txid 2 and reads "a".
TEST_F(KarstRecovery, DamagedNewerMetaFallsBackToTheOlder) {
  WriteBytes(path_, 4096 + kPageHeaderSize + 56, "\x01");  // the checksum of txid 3
  auto db = MustOpen(path_);
  EXPECT_EQ(Value(*db), "a");
  // The next commit takes txid 3 again and overwrites the damaged page.
  KARST_ASSERT_OK(db->Update([](Tx& tx) { return tx.Bucket("b")->Put("k", "c"); }));
  db.reset();
  db = MustOpen(path_);
  EXPECT_EQ(Value(*db), "c");
  EXPECT_TRUE(CheckDb(*db).empty());
}

TEST_F(KarstRecovery, TornNewerMetaFallsBackToTheOlder) {
  // The 24 zero bytes from offset 40 cover the checksum at 56 and the bytes just before it, as if
  // a write to meta 1 stopped partway. The read-only open leaves the file as it is.
  WriteBytes(path_, 4096 + kPageHeaderSize + 40, std::string(24, '\0'));
  auto db = MustOpen(path_, Options{.read_only = true});
  EXPECT_EQ(Value(*db), "a");
}

TEST_F(KarstRecovery, DamagedPageZeroStillFindsThePageSize) {
  // The 80 bytes cover page 0's header and the start of its meta. The page size must come from
  // meta 1, which is also the newer meta and holds "b".
  WriteBytes(path_, 0, std::string(80, '\xAB'));
  auto db = MustOpen(path_);
  EXPECT_EQ(Value(*db), "b");
}

// Each case rebuilds the file by removing it and rerunning SetUp, then damages both metas. The
// expected message is the one for meta 0. In the last case, page 0's magic gets "XXXX" while page
// 1 gets a checksum error at 56, and the open reports "invalid database".
TEST_F(KarstRecovery, BothMetasDamagedFailsWithTheFirstError) {
  struct Case {
    std::string page0, page1;  // bytes written over the meta body
    uint64_t offset;
    std::string error;
  } cases[] = {
      {"\x01", "\x01", 56, "checksum error"},
      {std::string("\x03\0\0\0", 4), std::string("\x03\0\0\0", 4), 4, "version mismatch"},
      {"XXXX", "\x01", 0, "invalid database"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(path_);
    SetUp();
    WriteBytes(path_, kPageHeaderSize + c.offset, c.page0);
    WriteBytes(path_, 4096 + kPageHeaderSize + (c.error == "invalid database" ? 56 : c.offset), c.page1);
    auto db = DB::Open(path_, 0644);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error().message(), c.error);
  }
}

// The 1000-byte file is too short to hold a meta, and the 16384-byte file of 'x' has no valid meta
// at all. The cut file keeps a valid page 0 but only 4096 of its 4 pages, which gives a different
// message. A page size of 3000 is rejected when creating a file, even though OpensAnyPageSize
// opens such files.
TEST(KarstOpen, RejectsFilesThatAreNotStores) {
  ScratchDir dir;
  std::string small = dir.File("small"), junk = dir.File("junk");
  { std::ofstream(small) << std::string(1000, 'x'); }
  { std::ofstream(junk) << std::string(16384, 'x'); }
  EXPECT_EQ(DB::Open(small, 0644).error().message(), "invalid database");
  EXPECT_EQ(DB::Open(junk, 0644).error().message(), "invalid database");
  EXPECT_EQ(DB::Open(dir.File("absent"), 0644, Options{.read_only = true}).error().code(), kIo);

  std::string cut = dir.File("cut");
  MustOpen(cut).reset();
  std::filesystem::resize_file(cut, 4096);
  EXPECT_EQ(DB::Open(cut, 0644).error().message(), "file size too small");

  // One byte above 1 << 48 is enough to pass the mapping limit and produce "mmap too large".
  auto huge = DB::Open(dir.File("huge"), 0644, Options{.initial_mmap_size = (uint64_t{1} << 48) + 1});
  EXPECT_EQ(huge.error().message(), "mmap too large");
  EXPECT_EQ(DB::Open(dir.File("odd"), 0644, Options{.page_size = 3000}).error().message(), "invalid page size 3000");
}

// Files written with page sizes this store does not create: small, not a
// power of two, and large enough for a page to hold more elements than its
// header can count.
TEST(KarstOpen, OpensAnyPageSizeAMetaDescribes) {
  struct Case {
    uint32_t page_size;
    int keys;
  } cases[] = {{128, 300}, {3000, 500}, {1u << 17, 2000}, {1u << 20, 3000}, {2u << 20, 70000}};
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page_size);
    std::string path = dir.File(std::to_string(c.page_size));
    // Each file is written directly at the case's page size, since the store itself refuses to
    // create some of these sizes.
    testing::RawFile(c.page_size, 4).Save(path, 4096);
    {
      auto db = MustOpen(path, Options{.no_sync = true});
      ASSERT_TRUE(db);
      EXPECT_EQ(db->PageSize(), c.page_size);
      KARST_ASSERT_OK(db->Update([&](Tx& tx) -> Status {
        NIMBO_ASSIGN_OR_RETURN(Bucket * b, tx.CreateBucket("b"));
        for (int i = 0; i < c.keys; ++i) NIMBO_RETURN_IF_ERROR(b->Put(fmt::format("{:05}", i), "v"));
        return {};
      }));
    }
    auto db = MustOpen(path, Options{.read_only = true});
    ASSERT_TRUE(db);
    auto contents = testing::Dump(*db);
    ASSERT_TRUE(contents) << contents.error().message();
    EXPECT_EQ((*contents)["b"].size(), size_t(c.keys));
    EXPECT_TRUE(CheckDb(*db).empty());
    db.reset();
    // Without page 0, a power of two is found from page 1.
    if (!std::has_single_bit(c.page_size)) continue;
    // Zeroing the first 4 bytes of meta 0's body makes page 0 unusable. The page size must then be
    // found by probing for page 1, which works only for powers of two; that is why 3000 is
    // skipped.
    WriteBytes(path, kPageHeaderSize, std::string(4, '\0'));
    db = MustOpen(path, Options{.read_only = true});
    ASSERT_TRUE(db);
    EXPECT_EQ(db->PageSize(), c.page_size);
  }
}

// Two commits leave pages free: 400 values of 100 bytes, then every other key deleted. Both metas
// are then rewritten without a free list; EncodePage stores a fresh checksum, so the metas stay
// valid.
TEST(KarstOpen, FileWithoutStoredFreeListIsRebuilt) {
  ScratchDir dir;
  std::string path = dir.File("db");
  {
    auto db = MustOpen(path);
    KARST_ASSERT_OK(db->Update([](Tx& tx) -> Status {
      Bucket* b = *tx.CreateBucket("b");
      for (int i = 0; i < 400; ++i) NIMBO_RETURN_IF_ERROR(b->Put(std::to_string(i), std::string(100, 'v')));
      return {};
    }));
    KARST_ASSERT_OK(db->Update([](Tx& tx) -> Status {
      for (int i = 0; i < 400; i += 2) NIMBO_RETURN_IF_ERROR(tx.Bucket("b")->Delete(std::to_string(i)));
      return {};
    }));
  }
  // Drop the free list from both metas.
  std::string file = ReadFile(path);
  for (int i = 0; i < 2; ++i) {
    Meta m = MetaAt(file, 4096, i);
    m.freelist = kNoFreelist;
    std::string page(4096, '\0');
    m.EncodePage(reinterpret_cast<uint8_t*>(page.data()));
    WriteBytes(path, uint64_t(i) * 4096, page);
  }
  // On open, the free pages are found again without a stored list. A commit is written that sets a
  // real free-list page in meta 0, so the larger txid is no longer 0.
  auto db = MustOpen(path);
  EXPECT_GT(db->Stats().free_pages + db->Stats().pending_pages, 0u);
  EXPECT_TRUE(CheckDb(*db).empty());
  file = ReadFile(path);
  EXPECT_NE(std::max(MetaAt(file, 4096, 0).txid, MetaAt(file, 4096, 1).txid), 0u);
  EXPECT_NE(MetaAt(file, 4096, 0).freelist, kNoFreelist);
}

}  // namespace
}  // namespace nimbo::karst
