/*
 * Opens, locks, maps and closes a page file and hands out transactions on it. The file is read
 * through one read-only shared mapping. Mmap replaces that mapping only after every read
 * transaction has left it, coordinated by map_mu_, map_readers_ and map_exclusive_. One writer at
 * a time is admitted through writer_mu_ and writer_busy_. meta_mu_ guards the current meta, the
 * list of open readers, the free list and the stats, and EndWrite publishes a committed meta under
 * it. Batch gathers concurrent callers into one writable transaction, which RunBatch commits,
 * retrying without any call that fails.
 */
#include "karst/db.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "karst/checker.h"
#include "util/log.h"

namespace nimbo::karst {
namespace {

constexpr uint64_t kMaxMapSize = 0xFFFFFFFFFFFFull;
constexpr uint64_t kMaxMmapStep = 1ull << 30;
// The growth step for a file once its mapping has reached this size (see Grow).
constexpr uint64_t kAllocSize = 16ull << 20;
constexpr auto kLockRetry = std::chrono::milliseconds(50);
constexpr size_t kMaxPooledPages = 64;

// An empty parent path means a bare file name in the working directory. Syncing the directory
// makes a newly created file's entry durable.
Status SyncDirectoryOf(const std::string& path) {
  const std::string parent = std::filesystem::path(path).parent_path().string();
  const std::string dir = parent.empty() ? std::string(".") : parent;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Fail(ErrIo(fmt::format("open directory {}", dir), errno));
  int rc = ::fsync(fd);
  // errno is saved before close can overwrite it.
  int err = errno;
  ::close(fd);
  if (rc != 0) return Fail(ErrFileSync(std::strerror(err)));
  return {};
}

// pwrite may write fewer bytes than asked, so the loop continues from where it stopped and retries
// on EINTR.
Status WriteAll(int fd, const uint8_t* data, size_t size, off_t offset) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(ErrIo("write", errno));
    }
    data += n;
    size -= n;
    offset += n;
  }
  return {};
}

// Reads up to `size` bytes; returns how many were read.
Result<size_t> ReadAt(int fd, uint8_t* data, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pread(fd, data + done, size - done, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(ErrIo("read", errno));
    }
    // At end of file the short count is returned, not an error.
    if (n == 0) break;
    done += n;
  }
  return done;
}

}  // namespace

// One group of Batch calls sharing a transaction. Guarded by DB::batch_mu_.
struct DB::BatchGroup {
  struct Call {
    // Points at the caller's function, which lives on the caller's stack until Batch returns.
    const std::function<Status(Tx&)>* f;
    Status result;
    bool solo = false;  // failed in the group: its caller runs it alone
    bool done = false;
  };
  std::vector<Call*> calls;
  std::condition_variable cv;
};

Result<std::unique_ptr<DB>> DB::Open(const std::string& path, mode_t mode, const Options& options) {
  // On failure db is destroyed here, and the destructor releases whatever OpenFile took.
  std::unique_ptr<DB> db(new DB(path, options));
  NIMBO_RETURN_IF_ERROR(db->OpenFile(mode));
  return db;
}

// An open database is closed through Close, whose error can only be logged here.
DB::~DB() {
  if (open_) {
    if (auto closed = Close(); !closed) Logf("karst: closing {}: {}", path_, closed.error().message());
    return;
  }
  // A failed open: release what it took.
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), map_size_);
  if (fd_ >= 0) ::close(fd_);
}

Status DB::OpenFile(mode_t mode) {
  int flags = O_CLOEXEC | (options_.read_only ? O_RDONLY : O_RDWR);
  bool created = false;
  fd_ = ::open(path_.c_str(), flags);
  // Creation uses O_EXCL; when another process creates the file first, EEXIST leads back to a
  // plain open.
  if (fd_ < 0 && errno == ENOENT && !options_.read_only) {
    fd_ = ::open(path_.c_str(), flags | O_CREAT | O_EXCL, mode);
    created = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST) fd_ = ::open(path_.c_str(), flags);
  }
  if (fd_ < 0) return Fail(ErrIo(fmt::format("open {}", path_), errno));
  // The lock is taken before the size is read. A writer holds it exclusively, so two writable
  // openers cannot both find the file empty and initialise it.
  NIMBO_RETURN_IF_ERROR(Lock());

  struct stat st;
  if (::fstat(fd_, &st) != 0) return Fail(ErrIo(fmt::format("stat {}", path_), errno));
  // An empty file gets the four initial pages; a read-only open cannot write them and fails.
  if (st.st_size == 0) {
    if (options_.read_only) return Fail(ErrInvalid());
    NIMBO_RETURN_IF_ERROR(Init());
    (void)created;  // an empty file left by a crash needs its entry made durable too
    NIMBO_RETURN_IF_ERROR(SyncDirectoryOf(path_));
    // Init writes exactly four pages.
    file_size_ = uint64_t{4} * page_size_;
  } else {
    file_size_ = static_cast<uint64_t>(st.st_size);
    NIMBO_RETURN_IF_ERROR(ReadPageSize(file_size_));
  }
  NIMBO_RETURN_IF_ERROR(Mmap(options_.initial_mmap_size));
  NIMBO_RETURN_IF_ERROR(LoadMetas());
  open_ = true;
  if (!options_.read_only) {
    // A free list that cannot be read fails the open, after Close releases what the open took.
    if (auto loaded = LoadFreelist(); !loaded) {
      (void)Close();
      return loaded;
    }
    std::lock_guard lock(meta_mu_);
    stats_.free_pages = freelist_.free_count();
    stats_.free_alloc = freelist_.count() * page_size_;
    stats_.freelist_inuse = freelist_.Size();
  }
  return {};
}

Status DB::Lock() {
  int op = options_.read_only ? LOCK_SH : LOCK_EX;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (::flock(fd_, op | LOCK_NB) == 0) return {};
    if (errno != EWOULDBLOCK && errno != EINTR) return Fail(ErrIo("flock", errno));
    // A zero lock_timeout waits forever, retrying every kLockRetry.
    if (options_.lock_timeout.count() > 0 && std::chrono::steady_clock::now() - start > options_.lock_timeout) {
      return Fail(ErrTimeout());
    }
    std::this_thread::sleep_for(kLockRetry);
  }
}

Status DB::Init() {
  // Zero means the system page size. The size must be a power of two within kMinPageSize and
  // kMaxPageSize.
  page_size_ = options_.page_size != 0 ? options_.page_size : static_cast<uint32_t>(::sysconf(_SC_PAGESIZE));
  if (!std::has_single_bit(page_size_) || page_size_ < kMinPageSize || page_size_ > kMaxPageSize) {
    return Fail(Error(fmt::format("invalid page size {}", page_size_), kInvalid));
  }
  std::vector<uint8_t> buf(size_t{4} * page_size_, 0);
  // Both metas describe the same empty file, with txids 0 and 1: the free list is page 2, the root
  // bucket's leaf is page 3, and the high-water mark is 4.
  for (Txid i = 0; i < 2; ++i) {
    Meta m;
    m.page_size = page_size_;
    m.root = BucketHeader{3, 0};
    m.freelist = 2;
    m.pgid = 4;
    m.txid = i;
    m.EncodePage(buf.data() + i * page_size_);
  }
  WritePageHeader(buf.data() + 2 * page_size_, 2, kFreelistPage, 0, 0);
  WritePageHeader(buf.data() + 3 * page_size_, 3, kLeafPage, 0, 0);
  NIMBO_RETURN_IF_ERROR(WriteAll(fd_, buf.data(), buf.size(), 0));
  if (::fdatasync(fd_) != 0) return Fail(ErrFileSync(std::strerror(errno)));
  return {};
}

Status DB::ReadPageSize(uint64_t file_size) {
  // The first 4096 bytes are read whatever the page size, so a shorter file is invalid.
  uint8_t buf[4096];
  NIMBO_ASSIGN_OR_RETURN(auto n, ReadAt(fd_, buf, sizeof buf, 0));
  if (n < sizeof buf) return Fail(ErrInvalid());
  Meta m0 = Meta::Decode(buf + kPageHeaderSize);
  if (m0.Validate(file_size)) {
    page_size_ = m0.page_size;
    return {};
  }
  // Page 0 is damaged: find the page size from page 1, trying each power of
  // two that leaves room for both metas.
  for (uint64_t size = std::bit_ceil(uint64_t{kMinReadablePageSize}); size <= UINT32_MAX; size *= 2) {
    if (2 * size > file_size) break;
    uint8_t meta[kPageHeaderSize + kMetaSize];
    NIMBO_ASSIGN_OR_RETURN(auto got, ReadAt(fd_, meta, sizeof meta, size));
    if (got < sizeof meta) break;
    Meta m1 = Meta::Decode(meta + kPageHeaderSize);
    if (m1.page_size == size && m1.Validate(file_size)) {
      page_size_ = m1.page_size;
      return {};
    }
  }
  // When no meta matches, the size falls back to the system page size and LoadMetas judges the
  // metas.
  page_size_ = static_cast<uint32_t>(::sysconf(_SC_PAGESIZE));
  return {};
}

Result<uint64_t> DB::MmapSize(uint64_t size) const {
  // Sizes up to 1 GiB map to the next power of two from 32 KiB. Example: 100 KiB maps 128 KiB.
  for (int i = 15; i <= 30; ++i) {
    if (size <= (uint64_t{1} << i)) return uint64_t{1} << i;
  }
  // Above 1 GiB the size is rounded up to a whole kMaxMmapStep, then to a page multiple, and
  // capped at kMaxMapSize. Example: 1.5 GiB maps 2 GiB.
  if (size > kMaxMapSize) return Fail(ErrMmapTooLarge());
  uint64_t sz = size;
  if (uint64_t rem = sz % kMaxMmapStep; rem > 0) sz += kMaxMmapStep - rem;
  if (sz % page_size_ != 0) sz = (sz / page_size_ + 1) * page_size_;
  return std::min(sz, kMaxMapSize);
}

Status DB::Mmap(uint64_t min_size) {
  struct stat st;
  if (::fstat(fd_, &st) != 0) return Fail(ErrMmapStat(std::strerror(errno)));
  // A file shorter than two pages cannot hold both metas.
  if (static_cast<uint64_t>(st.st_size) < uint64_t{2} * page_size_) return Fail(ErrFileSizeTooSmall());
  NIMBO_ASSIGN_OR_RETURN(auto size, MmapSize(std::max<uint64_t>(st.st_size, min_size)));
  void* p = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd_, 0);
  if (p == MAP_FAILED) return Fail(ErrIo("mmap", errno));

  // Readers leave the old mapping before it goes.
  {
    std::unique_lock lock(map_mu_);
    // map_exclusive_ stops new readers in Begin while this waits for the current ones to leave;
    // each read transaction counts as one reader until EndRead.
    map_exclusive_ = true;
    map_cv_.wait(lock, [&] { return map_readers_ == 0; });
  }
  // The writable transaction does not count as a reader; it gets Dereference while the old mapping
  // is still mapped.
  if (rwtx_ != nullptr) rwtx_->Dereference();
  if (data_ != nullptr) ::munmap(const_cast<uint8_t*>(data_), map_size_);
  data_ = static_cast<const uint8_t*>(p);
  map_size_ = size;
  {
    std::lock_guard lock(map_mu_);
    map_exclusive_ = false;
  }
  map_cv_.notify_all();
  return {};
}

Status DB::LoadMetas() {
  Meta m0 = Meta::Decode(data_ + kPageHeaderSize);
  Meta m1 = Meta::Decode(data_ + page_size_ + kPageHeaderSize);
  auto check = [&](const Meta& m) -> Status {
    NIMBO_RETURN_IF_ERROR(m.Validate(file_size_));
    if (m.page_size != page_size_) return Fail(ErrInvalid());
    return {};
  };
  Status e0 = check(m0);
  Status e1 = check(m1);
  // When both metas are invalid, meta 0's error is returned.
  if (!e0 && !e1) return e0;
  // The newer valid meta; a damaged newer one leaves the older current.
  const Meta* newer = m1.txid > m0.txid ? &m1 : &m0;
  const Meta* older = newer == &m1 ? &m0 : &m1;
  const Status& newer_ok = newer == &m1 ? e1 : e0;
  // Example: m0 has txid 6 and is valid, m1 has txid 7 and is damaged. m1 is newer but fails, so
  // m0 becomes current.
  meta_ = newer_ok ? *newer : *older;
  return {};
}

Status DB::LoadFreelist() {
  if (meta_.freelist == kNoFreelist) {
    // With no free list stored, the pages no bucket reaches are taken as free; a read transaction
    // over the current meta finds them.
    NIMBO_ASSIGN_OR_RETURN(auto tx, Begin(false));
    auto unreachable = UnreachablePages(*tx);
    (void)tx->Rollback();
    if (!unreachable) return Fail(unreachable.error());
    freelist_.ReadIds(std::move(*unreachable));
    // Write the free list at once.
    return Update([](Tx&) { return Status{}; });
  }
  Pgid id = meta_.freelist;
  const uint8_t* p = data_ + id * page_size_;
  // These are the same header checks as the checker's Load: the page names itself, and its run
  // ends below the high-water mark.
  uint64_t run = uint64_t{Load32(p + 12)} + 1;
  if (Load64(p) != id || run > meta_.pgid - id) return Fail(ErrDamagedPage(id, "free-list page out of range"));
  return freelist_.Read(PageView(p, run * page_size_), meta_.pgid);
}

Status DB::Grow(uint64_t size) {
  if (size <= file_size_) return {};
  // Small files grow to the mapping; larger ones in steps, so that growth
  // and its flush are rare.
  size = map_size_ < kAllocSize ? map_size_ : size + kAllocSize;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return Fail(ErrIo("file resize", errno));
  // The new size is flushed unless no_sync is set.
  if (!options_.no_sync && ::fsync(fd_) != 0) return Fail(ErrFileSync(std::strerror(errno)));
  file_size_ = size;
  return {};
}

Status DB::SyncData() {
  if (options_.no_sync) return {};
  if (::fdatasync(fd_) != 0) return Fail(ErrFileSync(std::strerror(errno)));
  return {};
}

Status DB::Sync() {
  // Between commits, so that the flush covers whole ones (and Close waits).
  AcquireWriter();
  Status synced;
  if (!open_) {
    synced = Fail(ErrDatabaseNotOpen());
  } else if (::fdatasync(fd_) != 0) {
    synced = Fail(ErrFileSync(std::strerror(errno)));
  }
  ReleaseWriter();
  return synced;
}

// writer_busy_ is the single slot shared by writable transactions, Sync and Close; other callers
// queue on writer_cv_.
void DB::AcquireWriter() {
  std::unique_lock lock(writer_mu_);
  writer_cv_.wait(lock, [&] { return !writer_busy_; });
  writer_busy_ = true;
}

void DB::ReleaseWriter() {
  {
    std::lock_guard lock(writer_mu_);
    writer_busy_ = false;
  }
  writer_cv_.notify_all();
}

Result<std::unique_ptr<Tx>> DB::Begin(bool writable) {
  if (writable) {
    if (options_.read_only) return Fail(ErrDatabaseReadOnly());
    AcquireWriter();
    // open_ is checked after the writer slot is held, so a Close that ran meanwhile is seen.
    std::lock_guard lock(meta_mu_);
    if (!open_) {
      ReleaseWriter();
      return Fail(ErrDatabaseNotOpen());
    }
    std::unique_ptr<Tx> tx(new Tx(this, true, meta_));
    rwtx_ = tx.get();
    // Pending pages are released against the open readers before this transaction starts using the
    // free list.
    ReleasePending();
    return tx;
  }
  std::lock_guard lock(meta_mu_);
  if (!open_) return Fail(ErrDatabaseNotOpen());
  {
    std::unique_lock map(map_mu_);
    // A read transaction waits while the mapping is being replaced, then holds it until EndRead.
    map_cv_.wait(map, [&] { return !map_exclusive_; });
    ++map_readers_;
  }
  std::unique_ptr<Tx> tx(new Tx(this, false, meta_));
  // txs_ lists the open readers for ReleasePending.
  txs_.push_back(tx.get());
  ++stats_.tx_count;
  ++stats_.open_tx_count;
  return tx;
}

void DB::EndRead(Tx* tx) {
  {
    std::lock_guard map(map_mu_);
    --map_readers_;
  }
  map_cv_.notify_all();
  std::lock_guard lock(meta_mu_);
  // Removes the pointer that Begin added to txs_.
  txs_.erase(std::find(txs_.begin(), txs_.end(), tx));
  --stats_.open_tx_count;
}

void DB::EndWrite(Tx* tx, bool committed) {
  {
    std::lock_guard lock(meta_mu_);
    // A commit publishes the transaction's meta; transactions that begin afterwards see it.
    if (committed) {
      meta_ = tx->meta_;
      stats_.tx.Add(tx->stats_);
    } else if (meta_.freelist != kNoFreelist) {
      // Back to the committed free list, keeping what waits for readers.
      Pgid id = meta_.freelist;
      const uint8_t* p = data_ + id * page_size_;
      auto reloaded = freelist_.Reload(PageView(p, (uint64_t{Load32(p + 12)} + 1) * page_size_), meta_.pgid);
      NIMBO_CHECK_MSG(reloaded.has_value(), "committed free list unreadable");
    }
    stats_.free_pages = freelist_.free_count();
    stats_.pending_pages = freelist_.pending_count();
    stats_.free_alloc = freelist_.count() * page_size_;
    stats_.freelist_inuse = freelist_.Size();
  }
  // rwtx_ is cleared before the writer slot is released, so a later Mmap never reaches this
  // transaction.
  rwtx_ = nullptr;
  ReleaseWriter();
}

// Gives the free list the txid ranges that no open reader's ID falls in. Example: with readers 5
// and 9 the calls are Release(4), an empty range from 5 to 4, then 6 to 8, then 10 to the largest
// txid. With no readers, min starts at the largest txid.
void DB::ReleasePending() {
  std::sort(txs_.begin(), txs_.end(), [](const Tx* a, const Tx* b) { return a->ID() < b->ID(); });
  Txid min = txs_.empty() ? ~Txid{0} : txs_.front()->ID();
  if (min > 0) freelist_.Release(min - 1);
  for (const Tx* t : txs_) {
    if (t->ID() > 0) freelist_.ReleaseRange(min, t->ID() - 1);
    min = t->ID() + 1;
  }
  freelist_.ReleaseRange(min, ~Txid{0});
}

std::unique_ptr<uint8_t[]> DB::TakePageBuffer() {
  // New buffers are zeroed by make_unique and pooled ones by memset, so every buffer starts blank.
  if (page_pool_.empty()) return std::make_unique<uint8_t[]>(page_size_);
  std::unique_ptr<uint8_t[]> buffer = std::move(page_pool_.back());
  page_pool_.pop_back();
  std::memset(buffer.get(), 0, page_size_);
  return buffer;
}

void DB::ReturnPageBuffer(std::unique_ptr<uint8_t[]> buffer) {
  // At most kMaxPooledPages buffers are kept; any extra one is freed here.
  if (page_pool_.size() < kMaxPooledPages) page_pool_.push_back(std::move(buffer));
}

Status DB::Update(const std::function<Status(Tx&)>& f) {
  NIMBO_ASSIGN_OR_RETURN(auto tx, Begin(true));
  // A failing f rolls back and its error is returned; otherwise the commit decides the result.
  if (auto done = f(*tx); !done) {
    (void)tx->Rollback();
    return done;
  }
  return tx->Commit();
}

Status DB::View(const std::function<Status(Tx&)>& f) {
  NIMBO_ASSIGN_OR_RETURN(auto tx, Begin(false));
  Status done = f(*tx);
  // A successful f still fails when the transaction recorded damage during its reads.
  if (done && !tx->Err()) done = tx->Err();
  (void)tx->Rollback();
  return done;
}

Status DB::Batch(const std::function<Status(Tx&)>& f) {
  BatchGroup::Call call;
  call.f = &f;
  std::shared_ptr<BatchGroup> group;
  bool leader = false;
  {
    std::unique_lock lock(batch_mu_);
    // When no group is open, this caller creates one and leads it.
    if (batch_ == nullptr) {
      batch_ = std::make_shared<BatchGroup>();
      leader = true;
    }
    group = batch_;
    group->calls.push_back(&call);
    // A max_batch_size of 0 counts as 1 here.
    if (group->calls.size() >= std::max<size_t>(options_.max_batch_size, 1)) {
      batch_ = nullptr;  // full: later calls start the next group
      group->cv.notify_all();
    }
    if (leader) {
      // The first caller gathers the group, then runs it.
      auto deadline = std::chrono::steady_clock::now() + options_.max_batch_delay;
      // The leader waits until the group fills or max_batch_delay passes, then detaches the group
      // so that later callers start a new one.
      group->cv.wait_until(lock, deadline, [&] { return group->calls.size() >= options_.max_batch_size; });
      if (batch_ == group) batch_ = nullptr;
    } else {
      // Followers sleep until RunBatch sets done under batch_mu_.
      group->cv.wait(lock, [&] { return call.done; });
    }
  }
  if (leader) RunBatch(group);
  // A call that failed in the group runs again alone, so its error comes from its own transaction.
  if (call.solo) return Update(f);
  return std::move(call.result);
}

void DB::RunBatch(const std::shared_ptr<BatchGroup>& group) {
  std::vector<BatchGroup::Call*> calls = group->calls;  // fixed now: the group left batch_
  while (!calls.empty()) {
    // failed stays at calls.size() when no call fails, even when the commit itself fails; every
    // remaining call then receives result.
    size_t failed = calls.size();
    Status result = Update([&](Tx& tx) -> Status {
      for (size_t i = 0; i < calls.size(); ++i) {
        if (auto done = (*calls[i]->f)(tx); !done) {
          failed = i;
          return done;
        }
      }
      return {};
    });
    std::lock_guard lock(batch_mu_);
    if (failed < calls.size()) {
      // The failing call is answered alone; the rest are retried.
      calls[failed]->solo = true;
      calls[failed]->done = true;
      // Example: for calls A, B and C where B fails, B is answered solo, and A and C run again in
      // a fresh transaction.
      calls.erase(calls.begin() + failed);
      group->cv.notify_all();
      continue;
    }
    for (BatchGroup::Call* c : calls) {
      c->result = result;
      c->done = true;
    }
    group->cv.notify_all();
    break;
  }
}

karst::Stats DB::Stats() const {
  std::lock_guard lock(meta_mu_);
  return stats_;
}

Status DB::Close() {
  // The writer slot waits out a running writable transaction; map_exclusive_ then blocks new
  // readers and waits for open ones to end.
  AcquireWriter();
  Status closed;
  {
    std::lock_guard meta(meta_mu_);
    {
      std::unique_lock map(map_mu_);
      map_exclusive_ = true;
      map_cv_.wait(map, [&] { return map_readers_ == 0; });
    }
    // A second Close finds open_ false and returns success.
    if (open_) {
      open_ = false;
      closed = CloseLocked();
    }
    {
      std::lock_guard map(map_mu_);
      map_exclusive_ = false;
    }
    map_cv_.notify_all();
  }
  ReleaseWriter();
  return closed;
}

Status DB::CloseLocked() {
  if (data_ != nullptr) {
    ::munmap(const_cast<uint8_t*>(data_), map_size_);
    data_ = nullptr;
    map_size_ = 0;
  }
  // Closing the descriptor below also drops a flock lock.
  if (!options_.read_only && ::flock(fd_, LOCK_UN) != 0) {
    Logf("karst: unlocking {}: {}", path_, std::strerror(errno));
  }
  int rc = ::close(fd_);
  // fd_ set to -1 and data_ set to null keep the destructor from releasing them again.
  fd_ = -1;
  if (rc != 0) return Fail(ErrFileClose(std::strerror(errno)));
  return {};
}

}  // namespace nimbo::karst
