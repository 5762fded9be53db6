#pragma once
// DB: one key-value store kept in one file, a copy-on-write B+tree of pages
// with nested buckets. One writable transaction at a time runs beside any
// number of read-only ones; a commit writes its pages, flushes, then writes
// a checksummed meta page and flushes again, so a crash at any moment
// leaves the last committed state.
//
// Safe for concurrent use: Begin, Update, View, Batch, Sync and Stats may be
// called from any thread. A file lock keeps other processes out (shared for
// read-only stores, exclusive otherwise).
//
// This header is the whole interface: DB, Tx (tx.h), Bucket (bucket.h),
// Cursor and Entry (cursor.h), the error values (karst_errors.h), and Check
// (checker.h) for proving a file consistent. Typical use:
//
//   auto db = karst::DB::Open(path, 0644);
//   db.value()->Update([](karst::Tx& tx) -> Status {
//     auto b = tx.CreateBucketIfNotExists("rows");
//     if (!b) return Fail(b.error());
//     return (*b)->Put("key", "value");
//   });

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "karst/freelist.h"
#include "karst/karst_errors.h"
#include "karst/meta.h"
#include "karst/tx.h"
#include "util/error.h"

namespace nimbo::karst {

struct Options {
  bool read_only = false;
  // How long to wait for another process's lock; zero waits without limit.
  std::chrono::milliseconds lock_timeout{0};
  // Commits are not flushed: fast, but a power failure may lose or tear them.
  bool no_sync = false;
  // The mapping covers at least this many bytes from the start.
  uint64_t initial_mmap_size = 0;
  // Page size of a new file; zero takes the system's. Existing files keep
  // theirs, whatever size it is. A power of two from 1024 to 1 MiB.
  uint32_t page_size = 0;
  // Batch: a group runs when this many calls gathered or the delay passed.
  size_t max_batch_size = 1000;
  std::chrono::milliseconds max_batch_delay{10};
};

struct Stats {
  uint64_t free_pages = 0;
  uint64_t pending_pages = 0;
  uint64_t free_alloc = 0;      // bytes in free pages
  uint64_t freelist_inuse = 0;  // bytes the free-list page needs
  uint64_t tx_count = 0;        // read-only transactions started
  uint64_t open_tx_count = 0;   // read-only transactions open now
  TxStats tx;                   // writable transactions, added up
};

class DB {
 public:
  // Opens or creates (with `mode`) the store at `path`. Fails with "invalid
  // database", "version mismatch" or "checksum error" for a file that is
  // neither empty nor a store, "timeout" when another process holds the
  // lock past the timeout.
  static Result<std::unique_ptr<DB>> Open(const std::string& path, mode_t mode, const Options& options = {});

  // Closes the store if still open.
  ~DB();
  DB(const DB&) = delete;
  DB& operator=(const DB&) = delete;

  // A new transaction. "database not open"; for a writable one on a
  // read-only store, "database is in read-only mode". A writable Begin waits
  // for the running writer.
  Result<std::unique_ptr<Tx>> Begin(bool writable);
  // Runs f in a writable transaction, committed when f succeeds.
  Status Update(const std::function<Status(Tx&)>& f);
  // Runs f in a read-only transaction; returns f's error or the first
  // damaged page the transaction met.
  Status View(const std::function<Status(Tx&)>& f);
  // Like Update, but calls from many threads share one transaction; f may
  // run more than once, so it must have no effect outside the transaction.
  Status Batch(const std::function<Status(Tx&)>& f);

  // Flushes the file to stable storage (useful with no_sync).
  Status Sync();
  karst::Stats Stats() const;

  // Waits for the writer and for readers, unmaps and closes the file.
  // REQUIRES: this thread holds no open transaction.
  Status Close();

  const std::string& Path() const { return path_; }
  bool IsReadOnly() const { return options_.read_only; }
  uint32_t PageSize() const { return page_size_; }

 private:
  friend class Tx;
  friend class Checker;
  struct BatchGroup;

  DB(std::string path, const Options& options) : path_(std::move(path)), options_(options) {}

  Status OpenFile(mode_t mode);
  Status Lock();
  Status Init();
  Status ReadPageSize(uint64_t file_size);
  // Maps at least `min_size` bytes (and the whole file); replaces an older
  // mapping once readers have left it.
  Status Mmap(uint64_t min_size);
  Result<uint64_t> MmapSize(uint64_t size) const;
  Status LoadMetas();
  Status LoadFreelist();
  // Grows the file to hold `size` bytes.
  Status Grow(uint64_t size);
  Status SyncData();

  // The writer lock, held from a writable Begin to its end, and by Sync
  // and Close.
  void AcquireWriter();
  void ReleaseWriter();
  void EndRead(Tx* tx);
  void EndWrite(Tx* tx, bool committed);
  // Makes pending pages reusable that no open reader can see.
  void ReleasePending();
  std::unique_ptr<uint8_t[]> TakePageBuffer();
  void ReturnPageBuffer(std::unique_ptr<uint8_t[]> buffer);
  void RunBatch(const std::shared_ptr<BatchGroup>& group);
  Status CloseLocked();

  const std::string path_;
  const Options options_;
  int fd_ = -1;
  bool open_ = false;
  uint32_t page_size_ = 0;
  uint64_t file_size_ = 0;

  // The mapping; read transactions hold it shared, remapping exclusively.
  const uint8_t* data_ = nullptr;
  uint64_t map_size_ = 0;
  std::mutex map_mu_;
  std::condition_variable map_cv_;
  int map_readers_ = 0;
  bool map_exclusive_ = false;

  // The writer lock.
  std::mutex writer_mu_;
  std::condition_variable writer_cv_;
  bool writer_busy_ = false;
  Tx* rwtx_ = nullptr;

  // Guards meta_, freelist_ (against readers' begin and end), txs_, stats_.
  mutable std::mutex meta_mu_;
  Meta meta_;
  Freelist freelist_;
  std::vector<Tx*> txs_;  // open read-only transactions
  karst::Stats stats_;

  std::vector<std::unique_ptr<uint8_t[]>> page_pool_;  // writer only

  std::mutex batch_mu_;
  std::shared_ptr<BatchGroup> batch_;
};

}  // namespace nimbo::karst
