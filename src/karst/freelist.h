#pragma once
// The free list: pages that can be reused, and pages freed by a transaction
// that stay pending until no open reader can still see them.
//
// Not thread-safe: the writer uses it under the writer lock, and the store
// takes its meta lock when a reader's begin or end must be reconciled.

#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "karst/page.h"
#include "util/error.h"

namespace nimbo::karst {

class Freelist {
 public:
  // Takes the first run of `n` consecutive free pages for transaction
  // `txid`; returns its first page number, or 0 when there is no such run.
  Pgid Allocate(Txid txid, size_t n);

  // Marks the page run [id, id + overflow] as freed by `txid`: it becomes
  // pending until released. A run that holds a meta page or a page already
  // free or pending changes nothing and fails with a damaged-page error: a
  // free list that names a live page, or a page that two branches share.
  Status Free(Txid txid, Pgid id, uint32_t overflow);

  // Makes the pages freed by transactions up to `txid` reusable.
  void Release(Txid txid);
  // Makes reusable the pages freed by a transaction in [begin, end] that
  // were also allocated in that range (no reader between can see them).
  void ReleaseRange(Txid begin, Txid end);

  // Forgets what `txid` freed, giving back pages it freed that an earlier
  // transaction still owns.
  void Rollback(Txid txid);

  // Whether `id` is free or pending.
  bool Freed(Pgid id) const { return cache_.contains(id); }

  size_t free_count() const { return ids_.size(); }
  size_t pending_count() const;
  size_t count() const { return free_count() + pending_count(); }

  // Bytes a free-list page needs for the current contents.
  size_t Size() const;

  // Replaces the contents with the page numbers stored in `page` (a
  // free-list page of the current meta), all of them free. `max_pgid` bounds
  // valid page numbers; anything outside the page or at or above it is an
  // error.
  Status Read(const PageView& page, Pgid max_pgid);
  // Like Read, but keeps the pending pages pending (used after a rollback to
  // return to the committed state).
  Status Reload(const PageView& page, Pgid max_pgid);
  // Replaces the contents with `ids` (sorted, unique), all free.
  void ReadIds(std::vector<Pgid> ids);

  // Writes every free and pending page number into a page buffer of at
  // least Size() bytes whose id and overflow are already set.
  void Write(uint8_t* page) const;

  // Every free and pending page number, sorted.
  std::vector<Pgid> AllIds() const;

 private:
  struct Pending {
    std::vector<Pgid> ids;
    std::vector<Txid> alloc_txids;  // parallel to ids: who allocated the page (0: unknown)
    Txid last_release_begin = 0;
  };

  static Result<std::vector<Pgid>> Decode(const PageView& page, Pgid max_pgid);
  void MergeFree(std::vector<Pgid> ids);

  std::vector<Pgid> ids_;                    // free now, sorted
  std::map<Txid, Pending> pending_;          // freed, waiting for readers
  std::unordered_map<Pgid, Txid> allocs_;    // page -> transaction that allocated it
  std::unordered_set<Pgid> cache_;           // free or pending
};

}  // namespace nimbo::karst
