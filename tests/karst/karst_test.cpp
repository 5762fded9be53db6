// Transactions, buckets, cursors and the store's errors.

#include <gtest/gtest.h>

#include <fmt/core.h>

#include <atomic>
#include <random>
#include <thread>

#include "karst_test_util.h"

namespace nimbo::karst {
namespace {

using testing::CheckDb;
using testing::Dump;
using testing::MustOpen;
using testing::ScratchDir;

// Test fixture that opens a store at a scratch path before each test. Put creates the bucket when
// needed and writes in its own transaction. Get returns nullopt for a missing bucket or key and
// copies the value out before the read transaction ends. dir_ must come before path_, because
// members are built in declaration order and path_ is derived from dir_.
class KarstTest : public ::testing::Test {
 protected:
  void SetUp() override { db_ = MustOpen(path_); }
  void Reopen(Options options = {}) {
    db_.reset();
    db_ = MustOpen(path_, options);
  }
  Status Put(std::string_view bucket, std::string_view key, std::string_view value) {
    return db_->Update([&](Tx& tx) -> Status {
      auto b = tx.CreateBucketIfNotExists(bucket);
      if (!b) return Fail(b.error());
      return (*b)->Put(key, value);
    });
  }
  std::optional<std::string> Get(std::string_view bucket, std::string_view key) {
    std::optional<std::string> out;
    EXPECT_TRUE(db_->View([&](Tx& tx) -> Status {
      if (Bucket* b = tx.Bucket(bucket)) {
        if (auto v = b->Get(key)) out = std::string(*v);
      }
      return {};
    }));
    return out;
  }

  ScratchDir dir_;
  std::string path_ = dir_.File("db");
  std::unique_ptr<DB> db_;
};

// Putting "alpha" again replaces its value, and deleting an absent key succeeds.
TEST_F(KarstTest, PutGetDeleteSurviveReopen) {
  KARST_ASSERT_OK(Put("b", "alpha", "1"));
  KARST_ASSERT_OK(Put("b", "beta", "2"));
  KARST_ASSERT_OK(Put("b", "alpha", "one"));
  KARST_ASSERT_OK(db_->Update([](Tx& tx) { return tx.Bucket("b")->Delete("beta"); }));
  KARST_ASSERT_OK(db_->Update([](Tx& tx) { return tx.Bucket("b")->Delete("absent"); }));
  Reopen();
  EXPECT_EQ(Get("b", "alpha"), "one");
  EXPECT_EQ(Get("b", "beta"), std::nullopt);
  EXPECT_EQ(Get("missing", "alpha"), std::nullopt);
  EXPECT_TRUE(CheckDb(*db_).empty());
}

// The maximum key length is accepted, and one byte more is rejected. Size limits are checked
// before anything is stored.
TEST_F(KarstTest, KeyAndValueLimits) {
  std::string max_key(kMaxKeySize, 'k');
  std::string long_key(kMaxKeySize + 1, 'k');
  KARST_ASSERT_OK(db_->Update([&](Tx& tx) -> Status {
    Bucket* b = *tx.CreateBucket("b");
    EXPECT_EQ(b->Put(long_key, "v").error().message(), "key too large");
    EXPECT_EQ(b->Put("", "v").error().message(), "key required");
    // The size is checked before the bytes are read.
    std::string_view huge(max_key.data(), kMaxValueSize + 1);
    EXPECT_EQ(b->Put("k", huge).error().message(), "value too large");
    // An unsplit page holds up to four items: three values of 1.5 GB would
    // put the fourth key beyond a 32-bit position.
    EXPECT_EQ(b->Put("k", std::string_view(max_key.data(), 1'500'000'000)).error().message(), "value too large");
    EXPECT_EQ(b->CreateBucket(long_key).error().message(), "key too large");
    return b->Put(max_key, "v");
  }));
  EXPECT_EQ(Get("b", max_key), "v");
}

TEST_F(KarstTest, BucketErrors) {
  KARST_ASSERT_OK(db_->Update([](Tx& tx) -> Status {
    Bucket* b = *tx.CreateBucket("b");
    EXPECT_EQ(tx.CreateBucket("b").error().message(), "bucket already exists");
    EXPECT_EQ(tx.CreateBucket("").error().message(), "bucket name required");
    EXPECT_EQ(tx.DeleteBucket("nope").error().message(), "bucket not found");
    // CreateBucketIfNotExists on an existing bucket returns the same Bucket pointer from this
    // transaction.
    EXPECT_EQ(*tx.CreateBucketIfNotExists("b"), b);
    NIMBO_RETURN_IF_ERROR(b->Put("plain", "v"));
    EXPECT_EQ(b->CreateBucket("plain").error().message(), "incompatible value");
    EXPECT_EQ(b->CreateBucketIfNotExists("plain").error().message(), "incompatible value");
    EXPECT_EQ(b->DeleteBucket("plain").error().message(), "incompatible value");
    Bucket* child = *b->CreateBucket("child");
    NIMBO_RETURN_IF_ERROR(child->Put("x", "y"));
    EXPECT_EQ(b->Put("child", "v").error().message(), "incompatible value");
    EXPECT_EQ(b->Delete("child").error().message(), "incompatible value");
    // Plain values and nested buckets are kept apart: value operations fail on a bucket key,
    // bucket operations fail on a value key, and Nested on a value key returns null.
    EXPECT_EQ(b->Get("child"), std::nullopt);  // a bucket's key has no value
    EXPECT_EQ(b->Nested("plain"), nullptr);
    return {};
  }));
  KARST_ASSERT_OK(db_->View([](Tx& tx) -> Status {
    EXPECT_EQ(tx.Bucket("b")->Nested("child")->Get("x"), "y");
    return {};
  }));
}

TEST_F(KarstTest, TransactionStateErrors) {
  auto tx = db_->Begin(true);
  ASSERT_TRUE(tx);
  Bucket* b = *(*tx)->CreateBucket("b");
  // After Commit, the bucket pointer and the transaction itself report "tx closed" for every
  // change, including a second Commit or a Rollback.
  KARST_ASSERT_OK((*tx)->Commit());
  EXPECT_EQ(b->Put("k", "v").error().message(), "tx closed");
  EXPECT_EQ((*tx)->Commit().error().message(), "tx closed");
  EXPECT_EQ((*tx)->Rollback().error().message(), "tx closed");

  KARST_ASSERT_OK(db_->View([](Tx& tx) -> Status {
    EXPECT_FALSE(tx.Writable());
    EXPECT_EQ(tx.Bucket("b")->Put("k", "v").error().message(), "tx not writable");
    EXPECT_EQ(tx.CreateBucket("c").error().message(), "tx not writable");
    EXPECT_EQ(tx.Commit().error().message(), "tx not writable");
    return {};
  }));

  Reopen(Options{.read_only = true});
  EXPECT_EQ(db_->Begin(true).error().message(), "database is in read-only mode");
  EXPECT_EQ(Put("b", "k", "v").error().message(), "database is in read-only mode");
  // Once Close succeeds, even read transactions fail.
  KARST_ASSERT_OK(db_->Close());
  EXPECT_EQ(db_->Begin(false).error().message(), "database not open");
}

TEST_F(KarstTest, RollbackDiscardsChangesAndPages) {
  KARST_ASSERT_OK(Put("b", "k", "v"));
  uint64_t size_before = 0;
  {
    auto tx = db_->Begin(true);
    ASSERT_TRUE(tx);
    Bucket* b = (*tx)->Bucket("b");
    for (int i = 0; i < 500; ++i) KARST_ASSERT_OK(b->Put("key" + std::to_string(i), std::string(100, 'x')));
    // Size is read while the rolled-back transaction still holds its 500 puts. The next read
    // transaction sees the same size.
    size_before = (*tx)->Size();
    EXPECT_EQ(b->Get("key7"), std::string(100, 'x'));
    KARST_ASSERT_OK((*tx)->Rollback());
  }
  EXPECT_EQ(Get("b", "key7"), std::nullopt);
  EXPECT_EQ(Get("b", "k"), "v");
  auto tx = db_->Begin(false);
  EXPECT_EQ((*tx)->Size(), size_before);
  (*tx)->Rollback();
  EXPECT_TRUE(CheckDb(*db_).empty());

  // A failing function rolls back too.
  auto failed = db_->Update([](Tx& tx) -> Status {
    NIMBO_RETURN_IF_ERROR(tx.Bucket("b")->Put("k", "changed"));
    return Fail(Error("stop"));
  });
  EXPECT_EQ(failed.error().message(), "stop");
  EXPECT_EQ(Get("b", "k"), "v");
}

// The callback runs once after a successful commit. When the function fails, the transaction is
// rolled back and the callback is not run.
TEST_F(KarstTest, OnCommitRunsOnlyAfterCommit) {
  int runs = 0;
  KARST_ASSERT_OK(db_->Update([&](Tx& tx) -> Status {
    tx.OnCommit([&] { ++runs; });
    return {};
  }));
  EXPECT_EQ(runs, 1);
  (void)db_->Update([&](Tx& tx) -> Status {
    tx.OnCommit([&] { ++runs; });
    return Fail(Error("no"));
  });
  EXPECT_EQ(runs, 1);
}

TEST_F(KarstTest, CursorWalksManyPagesBothWays) {
  constexpr int kKeys = 5000;
  // Keys are even numbers padded to six digits, so key(i) is key000000, key000002, and so on. This
  // leaves odd keys free for seeks that fall between entries.
  auto key = [](int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "key%06d", i * 2);
    return std::string(buf);
  };
  KARST_ASSERT_OK(db_->Update([&](Tx& tx) -> Status {
    Bucket* b = *tx.CreateBucket("b");
    for (int i = 0; i < kKeys; ++i) NIMBO_RETURN_IF_ERROR(b->Put(key(i), std::to_string(i)));
    // "key003001" sorts between key(1500) and key(1501). The walks skip it, and the --n keeps the
    // index in step with key(n).
    auto nested = b->CreateBucket("key003001");
    return nested ? Status{} : Fail(nested.error());
  }));
  KARST_ASSERT_OK(db_->View([&](Tx& tx) -> Status {
    Cursor c = tx.Bucket("b")->Cursor();
    int n = 0;
    for (c.SeekToFirst(); c.Valid(); c.Next(), ++n) {
      if (c.is_bucket()) {
        EXPECT_EQ(c.key(), "key003001");
        EXPECT_TRUE(c.value().empty());
        --n;
        continue;
      }
      EXPECT_EQ(c.key(), key(n));
      EXPECT_EQ(c.value(), std::to_string(n));
    }
    EXPECT_EQ(n, kKeys);
    EXPECT_TRUE(c.status());
    n = kKeys - 1;
    for (c.SeekToLast(); c.Valid(); c.Prev()) {
      if (c.is_bucket()) continue;
      EXPECT_EQ(c.key(), key(n--));
    }
    EXPECT_EQ(n, -1);
    EXPECT_TRUE(c.status());
    // Seek lands on the key, or the next one when it is absent.
    c.Seek(key(100));
    EXPECT_EQ(c.key(), key(100));
    // "key000201" is absent, so the cursor lands on the next key, key000202, which is key(101).
    c.Seek("key000201");
    EXPECT_EQ(c.key(), key(101));
    // Keys stay valid across moves (until the transaction ends).
    const std::string_view held = c.key();
    c.Next();
    EXPECT_EQ(c.key(), key(102));
    EXPECT_EQ(held, key(101));
    c.Seek("a");
    EXPECT_EQ(c.key(), key(0));
    // Seeking past the last key is the end, not an error; the cursor can
    // be positioned again afterwards.
    c.Seek("z");
    EXPECT_FALSE(c.Valid());
    EXPECT_TRUE(c.status());
    c.SeekToLast();
    EXPECT_TRUE(c.Valid());
    EXPECT_EQ(c.key(), key(kKeys - 1));
    return {};
  }));
}

// Deleting through the cursor and then calling Next must not skip any key, so all 2000 keys are
// seen. The keys kept are those with seen % 3 == 0: 0, 3, ..., 1998, which is 667 keys.
TEST_F(KarstTest, CursorDeleteWhileWalking) {
  KARST_ASSERT_OK(db_->Update([&](Tx& tx) -> Status {
    Bucket* b = *tx.CreateBucket("b");
    for (int i = 0; i < 2000; ++i) NIMBO_RETURN_IF_ERROR(b->Put(fmt::format("{:05}", i), "v"));
    return {};
  }));
  KARST_ASSERT_OK(db_->Update([&](Tx& tx) -> Status {
    Cursor c = tx.Bucket("b")->Cursor();
    int seen = 0;
    for (c.SeekToFirst(); c.Valid(); c.Next(), ++seen) {
      if (seen % 3 != 0) NIMBO_RETURN_IF_ERROR(c.Delete());
    }
    EXPECT_EQ(seen, 2000);
    return {};
  }));
  auto contents = Dump(*db_);
  ASSERT_TRUE(contents);
  EXPECT_EQ((*contents)["b"].size(), 667u);
  EXPECT_TRUE((*contents)["b"].contains("01998"));
  EXPECT_TRUE(CheckDb(*db_).empty());
}

TEST_F(KarstTest, SequencesPersist) {
  KARST_ASSERT_OK(db_->Update([](Tx& tx) -> Status {
    Bucket* b = *tx.CreateBucket("b");
    EXPECT_EQ(b->Sequence(), 0u);
    // NextSequence adds one and returns the new value. SetSequence(41) therefore makes the next
    // call return 42, and that value persists after the commit.
    EXPECT_EQ(*b->NextSequence(), 1u);
    EXPECT_EQ(*b->NextSequence(), 2u);
    Bucket* n = *b->CreateBucket("n");
    return n->SetSequence(41);
  }));
  Reopen();
  KARST_ASSERT_OK(db_->Update([](Tx& tx) -> Status {
    Bucket* b = tx.Bucket("b");
    EXPECT_EQ(b->Sequence(), 2u);
    EXPECT_EQ(*b->Nested("n")->NextSequence(), 42u);
    return {};
  }));
  KARST_ASSERT_OK(db_->View([](Tx& tx) -> Status {
    EXPECT_EQ(tx.Bucket("b")->Nested("n")->Sequence(), 42u);
    EXPECT_EQ(tx.Bucket("b")->NextSequence().error().message(), "tx not writable");
    return {};
  }));
}

// Each nested bucket gets 300 values of 200 bytes, plus its own nested bucket. Deleting "b" must
// free pages at every level, so filling a new bucket of the same size afterwards leaves Size
// unchanged.
TEST_F(KarstTest, DeleteBucketFreesEverythingBelow) {
  KARST_ASSERT_OK(db_->Update([](Tx& tx) -> Status {
    Bucket* b = *tx.CreateBucket("b");
    for (int i = 0; i < 3; ++i) {
      Bucket* n = *b->CreateBucket("n" + std::to_string(i));
      for (int k = 0; k < 300; ++k) NIMBO_RETURN_IF_ERROR(n->Put(std::to_string(k), std::string(200, 'v')));
      if (auto deeper = n->CreateBucket("deeper"); !deeper) return Fail(deeper.error());
    }
    auto keep = tx.CreateBucket("keep");
    return keep ? Status{} : Fail(keep.error());
  }));
  KARST_ASSERT_OK(db_->Update([](Tx& tx) { return tx.DeleteBucket("b"); }));
  EXPECT_TRUE(CheckDb(*db_).empty());
  // The freed pages are reused rather than growing the file.
  auto before = db_->Begin(false);
  uint64_t size = (*before)->Size();
  (*before)->Rollback();
  KARST_ASSERT_OK(db_->Update([](Tx& tx) -> Status {
    Bucket* b = *tx.CreateBucket("again");
    for (int k = 0; k < 300; ++k) NIMBO_RETURN_IF_ERROR(b->Put(std::to_string(k), std::string(200, 'v')));
    return {};
  }));
  auto after = db_->Begin(false);
  EXPECT_EQ((*after)->Size(), size);
  auto names = Dump(*db_);
  ASSERT_TRUE(names);
  EXPECT_FALSE(names->contains("b"));
  EXPECT_TRUE(names->contains("keep"));
}

TEST_F(KarstTest, ReaderKeepsItsSnapshotWhileWriterCommits) {
  // The same thread reads and writes, so the mapping must not have to move.
  Reopen(Options{.initial_mmap_size = 1 << 20});
  KARST_ASSERT_OK(Put("b", "k", "old"));
  auto reader = db_->Begin(false);
  ASSERT_TRUE(reader);
  // The view points into the reader's snapshot. Commits must not reuse those pages while the
  // reader is open, so the bytes still read "old".
  std::string_view seen = *(*reader)->Bucket("b")->Get("k");
  // Many commits, each freeing the pages the reader still uses.
  for (int i = 0; i < 50; ++i) KARST_ASSERT_OK(Put("b", "k", "new" + std::to_string(i)));
  EXPECT_EQ(seen, "old");
  EXPECT_EQ(*(*reader)->Bucket("b")->Get("k"), "old");
  (*reader)->Rollback();
  EXPECT_EQ(Get("b", "k"), "new49");
  EXPECT_TRUE(CheckDb(*db_).empty());
}

TEST_F(KarstTest, MappingGrowsWhileReadersComeAndGo) {
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0};
  // Reads run in a loop on another thread while 20 commits of 200 values of 1000 bytes (about 4
  // MB) grow the file and its mapping. Each value a reader sees must still be 1000 bytes long.
  std::thread reader([&] {
    while (!stop) {
      (void)db_->View([&](Tx& tx) -> Status {
        if (Bucket* b = tx.Bucket("b")) {
          Cursor c = b->Cursor();
          for (c.SeekToFirst(); c.Valid(); c.Next()) EXPECT_EQ(c.value().size(), 1000u);
        }
        ++reads;
        return {};
      });
    }
  });
  for (int batch = 0; batch < 20; ++batch) {
    KARST_ASSERT_OK(db_->Update([&](Tx& tx) -> Status {
      Bucket* b = *tx.CreateBucketIfNotExists("b");
      for (int i = 0; i < 200; ++i) NIMBO_RETURN_IF_ERROR(b->Put(fmt::format("{:03}-{:04}", batch, i), std::string(1000, 'x')));
      return {};
    }));
  }
  stop = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  auto contents = Dump(*db_);
  ASSERT_TRUE(contents);
  EXPECT_EQ((*contents)["b"].size(), 4000u);
}

// Each thread's eighth call fails. Batch must return "poison" only to that caller while the calls
// sharing its transaction still commit, giving 8 failures and 8 * 39 = 312 stored keys.
TEST_F(KarstTest, BatchSharesTransactionsAndIsolatesFailures) {
  constexpr int kThreads = 8, kCalls = 40;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i) {
        bool poison = i == 7;
        auto done = db_->Batch([&](Tx& tx) -> Status {
          if (poison) return Fail(Error("poison"));
          auto b = tx.CreateBucketIfNotExists("b");
          if (!b) return Fail(b.error());
          return (*b)->Put(fmt::format("{}-{}", t, i), "v");
        });
        if (!done) {
          EXPECT_EQ(done.error().message(), "poison");
          ++failures;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), kThreads);
  auto contents = Dump(*db_);
  ASSERT_TRUE(contents);
  EXPECT_EQ((*contents)["b"].size(), size_t{kThreads * (kCalls - 1)});
}

TEST_F(KarstTest, SecondWriterIsLockedOut) {
  auto start = std::chrono::steady_clock::now();
  // The fixture still holds the file open for writing, so a second writer waits for the whole lock
  // timeout and then fails.
  auto other = DB::Open(path_, 0644, Options{.lock_timeout = std::chrono::milliseconds(120)});
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message(), "timeout");
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
  // Once the fixture's handle is read-only, a second read-only open gets the lock even with a
  // short timeout.
  Reopen(Options{.read_only = true});
  auto reader = DB::Open(path_, 0644, Options{.read_only = true, .lock_timeout = std::chrono::milliseconds(50)});
  EXPECT_TRUE(reader) << "read-only stores share the file";
}

// A model-checked random workload: every commit is compared with a map and
// checked page by page; small pages force splits, merges and overflow.
TEST_F(KarstTest, RandomWorkloadMatchesModel) {
  // The file is removed and recreated so that its page size is 1024. The fixed seed makes every
  // run do the same operations.
  Reopen();
  db_.reset();
  std::filesystem::remove(path_);
  db_ = MustOpen(path_, Options{.no_sync = true, .page_size = 1024});
  std::mt19937_64 rng(42);
  testing::Contents model;
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  const char* buckets[] = {"a", "b", "a/x", "a/y"};
  for (int round = 0; round < 120; ++round) {
    // Changes are made to a copy of the model. The copy replaces the model only if the commit
    // succeeds, so rolled-back rounds leave the model untouched.
    testing::Contents next = model;
    bool rollback = pick(10) == 0;
    auto done = db_->Update([&](Tx& tx) -> Status {
      int ops = 1 + pick(60);
      for (int i = 0; i < ops; ++i) {
        std::string path = buckets[pick(4)];
        auto slash = path.find('/');
        auto top = tx.CreateBucketIfNotExists(path.substr(0, slash));
        if (!top) return Fail(top.error());
        Bucket* b = *top;
        if (slash != std::string::npos) {
          auto nested = b->CreateBucketIfNotExists(path.substr(slash + 1));
          if (!nested) return Fail(nested.error());
          b = *nested;
          // Touching the parent entry puts an empty top-level bucket into the model as well,
          // matching what the store creates.
          next[path.substr(0, slash)];
        }
        next[path];
        int op = pick(100);
        std::string key = fmt::format("k{:04}", pick(600));
        if (op < 60) {
          // About one value in 20 is 1500 to 4499 bytes, larger than a 1024-byte page. The rest
          // are at most 119 bytes.
          size_t size = pick(20) == 0 ? 1500 + pick(3000) : pick(120);
          std::string value(size, static_cast<char>('a' + pick(26)));
          NIMBO_RETURN_IF_ERROR(b->Put(key, value));
          next[path][key] = value;
        } else if (op < 97) {
          NIMBO_RETURN_IF_ERROR(b->Delete(key));
          next[path].erase(key);
        } else if (slash != std::string::npos) {
          // The parent was created earlier in this same iteration, so the lookup cannot return
          // null.
          Bucket* parent = tx.Bucket(path.substr(0, slash));
          NIMBO_RETURN_IF_ERROR(parent->DeleteBucket(path.substr(slash + 1)));
          next.erase(path);
        }
      }
      return rollback ? Fail(Error("rollback")) : Status{};
    });
    if (rollback) {
      EXPECT_FALSE(done);
    } else {
      KARST_ASSERT_OK(done);
      model = std::move(next);
    }
    auto problems = CheckDb(*db_);
    ASSERT_TRUE(problems.empty()) << "round " << round << ": " << problems.front();
    auto contents = Dump(*db_);
    ASSERT_TRUE(contents);
    ASSERT_EQ(*contents, model) << "round " << round;
  }
  // The workload exercised what it is meant to.
  karst::Stats stats = db_->Stats();
  EXPECT_GT(stats.tx.split, 0u);
  EXPECT_GT(stats.tx.rebalance, 0u);
  EXPECT_GT(stats.tx.spill, 0u);
  EXPECT_GT(stats.tx_count, 0u);
  // The page size passed on reopen is ignored for an existing file; the file keeps 1024.
  Reopen(Options{.page_size = 4096});
  EXPECT_EQ(db_->PageSize(), 1024u);
  EXPECT_EQ(*Dump(*db_), model);
}

}  // namespace
}  // namespace nimbo::karst
