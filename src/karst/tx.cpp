/*
 * Runs one transaction over the mapped file: read-only transactions resolve page ids through
 * PageAt, and writable ones also keep freshly allocated pages in dirty_ until commit. Commit
 * rebalances and spills the root bucket's node tree, rewrites the free list, writes the dirty
 * pages and syncs, and only then writes and syncs the meta into slot txid % 2. Any failure on that
 * path rolls back the free list's changes for this txid. The first damaged page seen is kept in
 * err_, and Commit refuses once that is set.
 */
#include "karst/tx.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "karst/db.h"
#include "karst/karst_errors.h"

namespace nimbo::karst {

Tx::Tx(DB* db, bool writable, const Meta& meta)
    : db_(db), writable_(writable), page_size_(db->page_size_), meta_(meta), root_(this, meta.root, PageView()) {
  // A writable transaction works under the next txid, which also selects the meta slot it will
  // overwrite.
  if (writable_) ++meta_.txid;
}

Tx::~Tx() {
  if (!closed()) (void)Rollback();
}

bool Tx::Damaged(Pgid id, const char* what) {
  // Records only the first damage; the false result lets callers return it directly.
  if (err_) err_ = Fail(ErrDamagedPage(id, what));
  return false;
}

bool Tx::PageAt(Pgid id, PageView* out) {
  if (closed()) return false;
  // A page this transaction already rewrote is served from its buffer, so later reads see the new
  // contents.
  if (writable_ && !dirty_.empty()) {
    if (auto it = dirty_.find(id); it != dirty_.end()) {
      *out = PageView(it->second.data.get(), size_t{it->second.pages} * page_size_);
      return true;
    }
  }
  // Pages 0 and 1 are the metas and are never handed out as nodes.
  if (id < 2 || id >= meta_.pgid) return Damaged(id, "page number out of range");
  const uint8_t* p = db_->data_ + id * page_size_;
  // A binary search touches lines all over the page, one after another;
  // asking for them all at once, header included, hides most of the wait
  // (up to a typical page: a larger one is not searched all over).
  for (size_t off = 0; off < std::min<size_t>(page_size_, 4096); off += 64) __builtin_prefetch(p + off);
  if (Load64(p) != id) return Damaged(id, "page header names another page");
  uint64_t run = uint64_t{Load32(p + 12)} + 1;
  // Example: with pgid 10, page 8 may overflow by 1 (run 2), but an overflow of 2 would reach page
  // 10 and is refused.
  if (run > meta_.pgid - id) return Damaged(id, "overflow run past the last page");
  *out = PageView(p, run * page_size_);
  return true;
}

Node* Tx::NewNode(karst::Bucket* bucket, bool is_leaf, Node* parent) {
  return &nodes_.emplace_back(bucket, is_leaf, parent);
}

karst::Bucket* Tx::NewBucket(BucketHeader header, PageView inline_page) {
  buckets_.push_back(std::unique_ptr<karst::Bucket>(new karst::Bucket(this, header, inline_page)));
  return buckets_.back().get();
}

Status Tx::ForEach(const std::function<Status(std::string_view, karst::Bucket&)>& f) {
  if (closed()) return Fail(ErrTxClosed());
  karst::Cursor c = root_.Cursor();
  for (c.SeekToFirst(); c.Valid(); c.Next()) {
    if (!c.is_bucket()) continue;
    karst::Bucket* b = root_.Nested(c.key());
    // A bucket that cannot be opened ends the walk; returning err_ surfaces the damage it
    // recorded.
    if (b == nullptr) break;
    NIMBO_RETURN_IF_ERROR(f(c.key(), *b));
  }
  return err_;
}

Result<uint8_t*> Tx::Allocate(size_t count, Pgid* id) {
  std::unique_ptr<uint8_t[]> buffer;
  if (count == 1) {
    buffer = db_->TakePageBuffer();
  } else {
    buffer = std::make_unique<uint8_t[]>(count * page_size_);
  }
  // A return of 0 means the free list had no run of `count` pages, so the pages come from the end
  // of the file.
  Pgid pgid = db_->freelist_.Allocate(meta_.txid, count);
  if (pgid == 0) {
    // Take pages at the end, enlarging the mapping first when they pass it.
    pgid = meta_.pgid;
    // Example: pgid 100, count 2 and 4096-byte pages need 103 × 4096 bytes mapped; the extra page
    // keeps the new pages strictly inside the mapping.
    uint64_t need = (pgid + count + 1) * page_size_;
    if (need >= db_->map_size_) {
      if (auto mapped = db_->Mmap(need); !mapped) return Fail(ErrMmapAllocate(mapped.error().message()));
    }
    meta_.pgid += count;
  }
  uint8_t* data = buffer.get();
  WritePageHeader(data, pgid, 0, 0, static_cast<uint32_t>(count - 1));
  // dirty_ owns the buffer from here on; the returned pointer is good until WriteDirtyPages or
  // Close clears the map.
  dirty_[pgid] = DirtyPage{std::move(buffer), static_cast<uint32_t>(count)};
  stats_.page_count += count;
  stats_.page_alloc += count * page_size_;
  *id = pgid;
  return data;
}

void Tx::FreePage(Pgid id) {
  PageView page;
  if (!PageAt(id, &page)) return;  // damaged: the commit will refuse
  // The page's own overflow count tells the free list how many pages the run spans.
  if (auto freed = db_->freelist_.Free(meta_.txid, id, page.overflow()); !freed && err_) err_ = std::move(freed);
}

void Tx::Dereference() {
  for (Node& n : nodes_) n.Dereference(arena_);
}

Status Tx::Commit() {
  if (closed()) return Fail(ErrTxClosed());
  if (!writable_) return Fail(ErrTxNotWritable());
  // A damage recorded during the transaction ends the commit before anything is written.
  if (!err_) {
    Error e = err_.error();
    RollbackWritable();
    return Fail(std::move(e));
  }
  root_.Rebalance();
  auto fail = [this](Error e) -> Status {
    RollbackWritable();
    return Fail(std::move(e));
  };
  if (auto spilled = root_.Spill(); !spilled) return fail(spilled.error());
  if (!err_) return fail(err_.error());
  meta_.root.root = root_.header_.root;

  // The free list is written afresh every commit, after freeing the old one.
  Pgid old_high_water = meta_.pgid;
  if (meta_.freelist != kNoFreelist) FreePage(meta_.freelist);
  if (!err_) return fail(err_.error());
  Pgid freelist_id = 0;
  // Taking the pages can only shorten the list, so this size suffices.
  auto page = Allocate((db_->freelist_.Size() + page_size_ - 1) / page_size_, &freelist_id);
  if (!page) return fail(page.error());
  db_->freelist_.Write(*page);
  meta_.freelist = freelist_id;
  if (meta_.pgid > old_high_water) {
    if (auto grown = db_->Grow(meta_.pgid * page_size_); !grown) return fail(grown.error());
  }

  // Data pages are written and synced before the meta, so a crash in between leaves the previous
  // meta pointing at pages that were never overwritten.
  if (auto written = WriteDirtyPages(); !written) return fail(written.error());
  if (auto written = WriteMeta(); !written) return fail(written.error());

  // Handlers are moved out before Close, and they run only after the transaction is closed.
  std::vector<std::function<void()>> handlers = std::move(on_commit_);
  Close(true);
  for (auto& f : handlers) f();
  return {};
}

Status Tx::WriteDirtyPages() {
  // Consecutive runs go out in one call each.
  std::vector<iovec> iov;
  iov.reserve(std::min<size_t>(dirty_.size(), IOV_MAX));
  auto it = dirty_.begin();
  while (it != dirty_.end()) {
    Pgid start = it->first;
    Pgid next = start;
    uint64_t bytes = 0;
    iov.clear();
    // Entries join a run only while each starts where the previous one ended, and a run never
    // exceeds IOV_MAX buffers. Example: dirty pages 5, 6 (two pages) and 9 go out as one write
    // covering 5 to 7 and a second for 9.
    while (it != dirty_.end() && it->first == next && iov.size() < IOV_MAX) {
      size_t len = size_t{it->second.pages} * page_size_;
      iov.push_back(iovec{it->second.data.get(), len});
      bytes += len;
      next += it->second.pages;
      stats_.write += 1;
      ++it;
    }
    off_t offset = static_cast<off_t>(start * page_size_);
    size_t first = 0;
    while (bytes > 0) {
      ssize_t n = pwritev(db_->fd_, iov.data() + first, static_cast<int>(iov.size() - first), offset);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Fail(ErrIo("write", errno));
      }
      bytes -= n;
      offset += n;
      // Drop what was written from the front of the vector.
      while (n > 0 && first < iov.size()) {
        if (static_cast<size_t>(n) >= iov[first].iov_len) {
          n -= iov[first].iov_len;
          ++first;
        } else {
          iov[first].iov_base = static_cast<uint8_t*>(iov[first].iov_base) + n;
          iov[first].iov_len -= n;
          n = 0;
        }
      }
    }
  }
  NIMBO_RETURN_IF_ERROR(db_->SyncData());
  for (auto& [id, page] : dirty_) {
    // Only single-page buffers go back to the pool; multi-page ones are freed with the map.
    if (page.pages == 1) db_->ReturnPageBuffer(std::move(page.data));
  }
  dirty_.clear();
  return {};
}

Status Tx::WriteMeta() {
  std::unique_ptr<uint8_t[]> buffer = db_->TakePageBuffer();
  meta_.EncodePage(buffer.get());
  // Example: txid 7 writes page 1 at offset page_size, leaving page 0, the meta of txid 6,
  // untouched.
  off_t offset = static_cast<off_t>((meta_.txid % 2) * page_size_);
  size_t done = 0;
  while (done < page_size_) {
    ssize_t n = pwrite(db_->fd_, buffer.get() + done, page_size_ - done, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(ErrIo("write meta", errno));
    }
    done += n;
  }
  db_->ReturnPageBuffer(std::move(buffer));
  ++stats_.write;
  return db_->SyncData();
}

Status Tx::Rollback() {
  if (closed()) return Fail(ErrTxClosed());
  if (writable_) {
    RollbackWritable();
  } else {
    Close(false);
  }
  return {};
}

void Tx::RollbackWritable() {
  // Gives back the free list changes this transaction's txid made, including pages it freed or
  // took.
  db_->freelist_.Rollback(meta_.txid);
  Close(false);
}

void Tx::Close(bool committed) {
  DB* db = db_;
  if (writable_) {
    for (auto& [id, page] : dirty_) {
      if (page.pages == 1) db->ReturnPageBuffer(std::move(page.data));
    }
    dirty_.clear();
    db->EndWrite(this, committed);
  } else {
    db->EndRead(this);
  }
  // With db_ null the transaction has been handed back to the database and can no longer use it.
  db_ = nullptr;
}

}  // namespace nimbo::karst
