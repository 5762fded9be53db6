/*
 * Checks one transaction's view of the mapped file by walking it page by page with bounds-checked
 * reads. A Checker keeps one state byte per page below the high-water mark (unseen, reached or
 * free). Load and Mark flip those bytes and report any page claimed twice, so a shared or cyclic
 * page is reported once and not descended again. Check marks the metas, then the free list, then
 * the tree from the root bucket, and last reports the pages still unseen. UnreachablePages skips
 * the free list and returns the unseen pages instead.
 */
#include "karst/checker.h"

#include <fmt/core.h>

#include "karst/db.h"
#include "karst/karst_errors.h"

namespace nimbo::karst {

class Checker {
 public:
  // The state vector has one slot per page id below the transaction's high-water mark, so every id
  // must be checked against high_ before it indexes state_.
  Checker(Tx& tx, size_t max_problems)
      : tx_(tx),
        data_(tx.db_->data_),
        page_size_(tx.page_size_),
        high_(tx.meta_.pgid),
        max_problems_(max_problems),
        state_(high_, kUnseen) {}

  void WalkFreelist() {
    Pgid id = tx_.meta_.freelist;
    if (id == kNoFreelist) return;
    PageView page;
    if (!Load(id, &page, "free list")) return;
    if ((page.flags() & kFreelistPage) == 0) return Problem(fmt::format("page {}: free list without its flag", id));
    uint64_t n = page.count();
    size_t offset = kPageHeaderSize;
    // When the count field holds kFreelistCountOverflow, the real count sits in the first 8 bytes
    // after the header, and the ids start after it.
    if (n == kFreelistCountOverflow) {
      n = Load64(page.data() + offset);
      offset += 8;
    }
    // Dividing the remaining bytes by 8 bounds n without multiplying it, so a huge count cannot
    // overflow the comparison.
    if (n > (page.size() - offset) / 8) return Problem(fmt::format("page {}: free list longer than its page", id));
    Pgid prev = 0;
    for (uint64_t i = 0; i < n; ++i) {
      Pgid free = Load64(page.data() + offset + i * 8);
      // Ids must be strictly ascending, so a duplicate shows up here as free <= prev.
      if (i > 0 && free <= prev) Problem(fmt::format("free list: {} after {}", free, prev));
      prev = free;
      // Pages 0 and 1 are the metas, and ids at or past high_ have no state slot, so these ids are
      // reported and not marked.
      if (free < 2 || free >= high_) {
        Problem(fmt::format("free list: page {} out of range", free));
        continue;
      }
      Mark(free, 0, kFree);
    }
  }

  // Walks a bucket's tree; returns false when it could not.
  void WalkBucket(Pgid root, int depth) { WalkNode(root, depth, true, nullptr, nullptr); }

  // Check calls this only when a free list is stored; without one, the free pages are exactly the
  // unseen ones.
  void WalkUnreached() {
    for (Pgid p = 2; p < high_; ++p) {
      if (state_[p] == kUnseen) Problem(fmt::format("page {}: neither reachable nor free", p));
    }
  }

  // The ids come out ascending because p counts up, which gives the sorted result UnreachablePages
  // returns.
  std::vector<Pgid> Unreached() const {
    std::vector<Pgid> ids;
    for (Pgid p = 2; p < high_; ++p) {
      if (state_[p] == kUnseen) ids.push_back(p);
    }
    return ids;
  }

  std::vector<std::string>& problems() { return problems_; }
  void MarkMetas() { state_[0] = state_[1] = kReached; }

 private:
  enum State : uint8_t { kUnseen, kReached, kFree };
  static constexpr int kMaxDepth = 64;

  // Problems past the cap are dropped, so the walk keeps running but its output stays bounded.
  void Problem(std::string text) {
    if (problems_.size() < max_problems_) problems_.push_back(std::move(text));
  }

  // Marks a run; false when any page of it was seen before.
  bool Mark(Pgid id, uint64_t overflow, State how) {
    // Covers the page and its overflow run, clipped at high_. A page already seen is reported as
    // both free and reachable when either marking is a free one, and otherwise as reachable twice;
    // it takes the new state anyway. A false return stops Load, so the page is not descended
    // again, which also ends cycles.
    bool fresh = true;
    for (Pgid p = id; p <= id + overflow && p < high_; ++p) {
      if (state_[p] != kUnseen) {
        Problem(fmt::format("page {}: {}", p,
                            state_[p] == kFree || how == kFree ? "both free and reachable"
                                                               : "reachable more than once"));
        fresh = false;
      }
      state_[p] = how;
    }
    return fresh;
  }

  // The page header starts with the page's own id and holds its overflow count at byte 12; the run
  // is that count plus one. Example: with high_ 10, id 8 and overflow 2, the run is 3, more than
  // the 2 pages left, so the page is rejected before any of it is marked.
  bool Load(Pgid id, PageView* out, const char* what) {
    if (id < 2 || id >= high_) {
      Problem(fmt::format("page {} ({}): out of range", id, what));
      return false;
    }
    const uint8_t* p = data_ + id * page_size_;
    if (Load64(p) != id) {
      Problem(fmt::format("page {} ({}): header names page {}", id, what, Load64(p)));
      return false;
    }
    uint64_t run = uint64_t{Load32(p + 12)} + 1;
    if (run > high_ - id) {
      Problem(fmt::format("page {} ({}): overflow run past the last page", id, what));
      return false;
    }
    if (!Mark(id, run - 1, kReached)) return false;
    *out = PageView(p, run * page_size_);
    return true;
  }

  // Checks the elements of a leaf (a page or an inline one) and walks the
  // buckets in it. Returns the bytes the elements use.
  uint64_t CheckLeaf(const PageView& page, Pgid id, int depth, bool in_inline, std::string_view* first,
                     std::string_view* last) {
    // Starts at the header size and adds each element's fixed part plus its key and value bytes,
    // so that WalkNode can compare the total against the overflow run.
    uint64_t used = kPageHeaderSize;
    for (size_t i = 0; i < page.count(); ++i) {
      LeafElement e;
      if (!page.Leaf(i, &e)) {
        Problem(fmt::format("page {}: leaf element {} outside the page", id, i));
        return used;
      }
      used += kElementSize + e.key.size() + e.value.size();
      if (i == 0) *first = e.key;
      // Keys must be strictly ascending, so an equal key is reported too.
      if (i > 0 && !(*last < e.key)) Problem(fmt::format("page {}: keys out of order at element {}", id, i));
      *last = e.key;
      if ((e.flags & kBucketLeafFlag) == 0) continue;
      if (in_inline) {
        Problem(fmt::format("page {}: inline bucket holds a bucket", id));
        continue;
      }
      if (e.value.size() < kBucketHeaderSize) {
        Problem(fmt::format("page {}: bucket value of {} bytes", id, e.value.size()));
        continue;
      }
      BucketHeader h = ReadBucketHeader(e.value);
      // A nonzero root means the nested bucket has its own pages, walked one level deeper.
      if (h.root != 0) {
        WalkNode(h.root, depth + 1, true, nullptr, nullptr);
        continue;
      }
      // With root 0, the bucket's leaf sits inline in the value after its header. It is checked in
      // place with in_inline set, its problems name the parent page, and nothing is marked because
      // it has no pages of its own.
      PageView inline_page = PageView::InlineLeaf(reinterpret_cast<const uint8_t*>(e.value.data()) + kBucketHeaderSize,
                                                  e.value.size() - kBucketHeaderSize);
      if (!inline_page.NodeHeaderFits()) {
        Problem(fmt::format("page {}: inline bucket elements past its value", id));
        continue;
      }
      std::string_view f, l;
      CheckLeaf(inline_page, id, depth + 1, true, &f, &l);
    }
    return used;
  }

  // Walks the subtree at `id`; receives its first and last keys.
  void WalkNode(Pgid id, int depth, bool is_root, std::string_view* first_key, std::string_view* last_key) {
    if (depth > kMaxDepth) return Problem(fmt::format("page {}: tree deeper than any file can hold", id));
    PageView page;
    if (!Load(id, &page, "tree")) return;
    if (!page.NodeHeaderFits()) return Problem(fmt::format("page {}: not a branch or leaf, or elements past its end", id));
    // Only a root leaf may be empty: that is an empty bucket.
    if (page.count() == 0 && !(is_root && page.is_leaf())) Problem(fmt::format("page {}: empty", id));
    std::string_view first, last;
    uint64_t used;
    if (page.is_leaf()) {
      used = CheckLeaf(page, id, depth, false, &first, &last);
    } else {
      used = kPageHeaderSize;
      std::string_view child_last;
      for (size_t i = 0; i < page.count(); ++i) {
        BranchElement e;
        if (!page.Branch(i, &e)) return Problem(fmt::format("page {}: branch element {} outside the page", id, i));
        used += kElementSize + e.key.size();
        if (i == 0) first = e.key;
        if (i > 0 && !(last < e.key)) Problem(fmt::format("page {}: keys out of order at element {}", id, i));
        last = e.key;
        // The previous child's last key must sort before this element's key, or the two subtrees
        // overlap; child_last stays empty when that child could not be walked.
        if (i > 0 && !child_last.empty() && !(child_last < e.key)) {
          Problem(fmt::format("page {}: keys of element {} reach into element {}", id, i - 1, i));
        }
        std::string_view child_first;
        child_last = {};
        WalkNode(e.child, depth + 1, false, &child_first, &child_last);
        // A child that could not be loaded leaves child_first empty and is not compared.
        if (!child_first.empty() && child_first != e.key) {
          Problem(fmt::format("page {}: element {} is not the first key of page {}", id, i, e.child));
        }
      }
      // The subtree's last key is the last child's last key, not the last branch key.
      last = child_last;
    }
    // A node whose bytes fit in fewer pages than its run wastes overflow pages. Example: page size
    // 4096, overflow 1 and 3000 bytes used: 3000 <= 4096, so the second page is unused and
    // reported.
    if (used <= uint64_t{page.overflow()} * page_size_) {
      Problem(fmt::format("page {}: {} overflow pages for {} bytes", id, page.overflow(), used));
    }
    if (first_key != nullptr) *first_key = first;
    if (last_key != nullptr) *last_key = last;
  }

  Tx& tx_;
  const uint8_t* data_;
  uint64_t page_size_;
  Pgid high_;
  size_t max_problems_;
  std::vector<uint8_t> state_;
  std::vector<std::string> problems_;
};

// The free list is walked before the tree, so a reachable page that is also listed as free is
// reported as both.
std::vector<std::string> Check(Tx& tx, size_t max_problems) {
  if (tx.db() == nullptr) return {"tx closed"};
  Checker c(tx, max_problems);
  c.MarkMetas();
  c.WalkFreelist();
  c.WalkBucket(tx.meta().root.root, 0);
  if (tx.meta().freelist != kNoFreelist) c.WalkUnreached();
  return std::move(c.problems());
}

Result<std::vector<Pgid>> UnreachablePages(Tx& tx) {
  if (tx.db() == nullptr) return Fail(ErrTxClosed());
  // With a limit of one problem, the first damage found becomes the error. The free list is not
  // walked, so free pages stay unseen and are returned.
  Checker c(tx, 1);
  c.MarkMetas();
  c.WalkBucket(tx.meta().root.root, 0);
  if (!c.problems().empty()) return Fail(Error(c.problems().front(), kDamagedPage));
  return c.Unreached();
}

}  // namespace nimbo::karst
