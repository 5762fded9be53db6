/*
 * Tracks which pages can be reused. ids_ holds free page numbers, sorted; pending_ holds pages
 * freed by each transaction until readers leave; allocs_ records which transaction took each page;
 * and cache_ is the union of free and pending. Allocate moves pages from ids_ into allocs_, Free
 * moves them into pending_, and Release, ReleaseRange and Rollback return pending pages to ids_
 * through MergeFree.
 */
#include "karst/freelist.h"

#include <algorithm>

#include "karst/karst_errors.h"

namespace nimbo::karst {

// Looks for n consecutive numbers and restarts the run at each gap. With ids_ {3,4,6,7,8} and n 3,
// the run restarts at 6 and reaches length 3 at 8, so entries 2 to 4 are erased and 6 is returned.
// Zero can mean failure because the check below rejects pages 0 and 1.
Pgid Freelist::Allocate(Txid txid, size_t n) {
  if (ids_.empty() || n == 0) return 0;
  Pgid run_start = 0;
  Pgid prev = 0;
  for (size_t i = 0; i < ids_.size(); ++i) {
    Pgid id = ids_[i];
    NIMBO_CHECK_MSG(id > 1, "invalid page allocation");
    if (prev == 0 || id - prev != 1) run_start = id;
    if (id - run_start + 1 == n) {
      size_t first = i + 1 - n;
      ids_.erase(ids_.begin() + first, ids_.begin() + i + 1);
      for (Pgid p = run_start; p < run_start + n; ++p) {
        cache_.erase(p);
        allocs_[p] = txid;
      }
      return run_start;
    }
    prev = id;
  }
  return 0;
}

Status Freelist::Free(Txid txid, Pgid id, uint32_t overflow) {
  // Every page of the run is checked before anything changes, so a failure leaves the list as it
  // was.
  if (id < 2) return Fail(ErrDamagedPage(id, "a meta page freed"));
  for (Pgid i = id; i <= id + overflow; ++i) {
    if (cache_.contains(i)) return Fail(ErrDamagedPage(i, "page freed twice"));
  }
  Pending& p = pending_[txid];
  for (Pgid i = id; i <= id + overflow; ++i) {
    // Zero marks a page with no recorded allocator, such as one taken before the list was last
    // read.
    Txid alloc = 0;
    if (auto it = allocs_.find(i); it != allocs_.end()) {
      alloc = it->second;
      allocs_.erase(it);
    }
    p.ids.push_back(i);
    p.alloc_txids.push_back(alloc);
    cache_.insert(i);
  }
  return {};
}

void Freelist::MergeFree(std::vector<Pgid> ids) {
  if (ids.empty()) return;
  // Both inputs are sorted, so a linear merge keeps ids_ sorted. cache_ is not touched here
  // because the released pages are already in it.
  std::sort(ids.begin(), ids.end());
  std::vector<Pgid> merged;
  merged.reserve(ids_.size() + ids.size());
  std::merge(ids_.begin(), ids_.end(), ids.begin(), ids.end(), std::back_inserter(merged));
  ids_ = std::move(merged);
}

void Freelist::Release(Txid txid) {
  std::vector<Pgid> released;
  // pending_ is ordered by txid, so the loop stops at the first later transaction.
  for (auto it = pending_.begin(); it != pending_.end() && it->first <= txid;) {
    released.insert(released.end(), it->second.ids.begin(), it->second.ids.end());
    it = pending_.erase(it);
  }
  MergeFree(std::move(released));
}

void Freelist::ReleaseRange(Txid begin, Txid end) {
  if (begin > end) return;
  std::vector<Pgid> released;
  for (auto it = pending_.lower_bound(begin); it != pending_.end() && it->first <= end;) {
    Pending& p = it->second;
    if (p.last_release_begin == begin) {
      ++it;
      continue;
    }
    for (size_t i = 0; i < p.ids.size();) {
      Txid atx = p.alloc_txids[i];
      // A page is released only if it was both allocated and freed inside the range. An allocator
      // of 0 counts as inside only when begin is 0.
      if (atx < begin || atx > end) {
        ++i;
        continue;
      }
      released.push_back(p.ids[i]);
      // Swap-remove keeps ids and alloc_txids parallel without shifting the rest.
      p.ids[i] = p.ids.back();
      p.ids.pop_back();
      p.alloc_txids[i] = p.alloc_txids.back();
      p.alloc_txids.pop_back();
    }
    p.last_release_begin = begin;
    it = p.ids.empty() ? pending_.erase(it) : std::next(it);
  }
  MergeFree(std::move(released));
}

void Freelist::Rollback(Txid txid) {
  auto it = pending_.find(txid);
  if (it == pending_.end()) return;
  std::vector<Pgid> restored;
  Pending& p = it->second;
  for (size_t i = 0; i < p.ids.size(); ++i) {
    cache_.erase(p.ids[i]);
    Txid atx = p.alloc_txids[i];
    // A page with no recorded allocator is dropped, and ends up neither free nor pending.
    if (atx == 0) continue;
    if (atx != txid) {
      allocs_[p.ids[i]] = atx;  // the free is undone; the page stays the earlier owner's
    } else {
      restored.push_back(p.ids[i]);  // allocated and freed by the rolled-back transaction
    }
  }
  pending_.erase(it);
  // Restored pages are free again, so they go back into cache_ after the loop erased them.
  for (Pgid id : restored) cache_.insert(id);
  MergeFree(std::move(restored));
}

size_t Freelist::pending_count() const {
  size_t n = 0;
  for (const auto& [txid, p] : pending_) n += p.ids.size();
  return n;
}

size_t Freelist::Size() const {
  size_t n = count();
  // Past the 16-bit count limit, one extra 8-byte word holds the real count, as Write lays it out.
  if (n >= kFreelistCountOverflow) ++n;
  return kPageHeaderSize + n * 8;
}

std::vector<Pgid> Freelist::AllIds() const {
  std::vector<Pgid> all = ids_;
  size_t base = all.size();
  for (const auto& [txid, p] : pending_) all.insert(all.end(), p.ids.begin(), p.ids.end());
  // ids_ is already sorted, so only the appended pending part needs sorting before the merge.
  std::sort(all.begin() + base, all.end());
  std::inplace_merge(all.begin(), all.begin() + base, all.end());
  return all;
}

void Freelist::Write(uint8_t* page) const {
  std::vector<Pgid> all = AllIds();
  Store16(page + 8, kFreelistPage);
  uint8_t* out = page + kPageHeaderSize;
  if (all.size() < kFreelistCountOverflow) {
    Store16(page + 10, static_cast<uint16_t>(all.size()));
  } else {
    Store16(page + 10, kFreelistCountOverflow);
    Store64(out, all.size());
    out += 8;
  }
  if (!all.empty()) std::memcpy(out, all.data(), all.size() * 8);
}

Result<std::vector<Pgid>> Freelist::Decode(const PageView& page, Pgid max_pgid) {
  if (page.size() < kPageHeaderSize || (page.flags() & kFreelistPage) == 0) {
    return Fail(ErrDamagedPage(page.valid() ? page.id() : 0, "not a free-list page"));
  }
  uint64_t n = page.count();
  size_t offset = kPageHeaderSize;
  if (n == kFreelistCountOverflow) {
    if (page.size() < offset + 8) return Fail(ErrDamagedPage(page.id(), "free-list count outside the page"));
    n = Load64(page.data() + offset);
    offset += 8;
  }
  // Dividing the space instead of multiplying n keeps a huge stored count from overflowing the
  // check.
  if (n > (page.size() - offset) / 8) return Fail(ErrDamagedPage(page.id(), "free list longer than its page"));
  std::vector<Pgid> ids(n);
  if (n) std::memcpy(ids.data(), page.data() + offset, n * 8);
  for (size_t i = 0; i < n; ++i) {
    // Entries must be strictly increasing, at least 2 and below max_pgid, so duplicates or pages
    // outside the file never reach the free list.
    if (ids[i] < 2 || ids[i] >= max_pgid || (i > 0 && ids[i] <= ids[i - 1])) {
      return Fail(ErrDamagedPage(page.id(), "free list entry out of order or out of range"));
    }
  }
  return ids;
}

void Freelist::ReadIds(std::vector<Pgid> ids) {
  ids_ = std::move(ids);
  cache_.clear();
  for (const auto& [txid, p] : pending_) cache_.insert(p.ids.begin(), p.ids.end());
  cache_.insert(ids_.begin(), ids_.end());
}

Status Freelist::Read(const PageView& page, Pgid max_pgid) {
  NIMBO_ASSIGN_OR_RETURN(auto ids, Decode(page, max_pgid));
  pending_.clear();
  allocs_.clear();
  ReadIds(std::move(ids));
  return {};
}

Status Freelist::Reload(const PageView& page, Pgid max_pgid) {
  NIMBO_ASSIGN_OR_RETURN(auto ids, Decode(page, max_pgid));
  std::unordered_set<Pgid> pending;
  for (const auto& [txid, p] : pending_) pending.insert(p.ids.begin(), p.ids.end());
  std::vector<Pgid> free;
  free.reserve(ids.size());
  for (Pgid id : ids) {
    // A page that is pending but also stored as free on the page is left out, so it is never both
    // pending and reusable.
    if (!pending.contains(id)) free.push_back(id);
  }
  ReadIds(std::move(free));
  return {};
}

}  // namespace nimbo::karst
