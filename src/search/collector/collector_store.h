#pragma once
// The bounded store of a top-N collection: the best hits seen so far, and
// at the end the page of them that a search returns. Stores borrow the
// hits (they belong to the search's pool) and the comparison (it belongs
// to the collector). One search, one thread.

#include <cstddef>
#include <functional>
#include <vector>

#include "search/document_match.h"
#include "search/sort_order.h"
#include "util/error.h"

namespace nimbo::search {

// The sort order's comparison with its per-key flags computed once. A sort
// on the score alone, the common case, is compared inline.
class HitCompare {
 public:
  explicit HitCompare(const SortOrder& sort)
      : sort_(&sort),
        isScore_(sort.CacheIsScore()),
        desc_(sort.CacheDescending()),
        scoreOnly_(isScore_.size() == 1 && isScore_[0]),
        scoreDesc_(scoreOnly_ && desc_[0]) {}

  // -1, 0 or 1 as `i` sorts before, with or after `j`.
  int operator()(const DocumentMatch& i, const DocumentMatch& j) const {
    if (!scoreOnly_) return sort_->Compare(isScore_, desc_, i, j);
    if (i.Score < j.Score) return scoreDesc_ ? 1 : -1;
    if (i.Score > j.Score) return scoreDesc_ ? -1 : 1;
    if (i.HitNumber == j.HitNumber) return 0;
    return i.HitNumber < j.HitNumber ? -1 : 1;
  }

  const std::vector<bool>& IsScore() const { return isScore_; }
  const std::vector<bool>& Descending() const { return desc_; }
  bool ScoreOnly() const { return scoreOnly_; }

 private:
  const SortOrder* sort_;
  std::vector<bool> isScore_;
  std::vector<bool> desc_;
  bool scoreOnly_;
  bool scoreDesc_;
};

class CollectorStore {
 public:
  // Runs on each hit that Final returns.
  using Fixup = std::function<Status(DocumentMatch&)>;

  virtual ~CollectorStore() = default;

  // Adds `hit`; when the store then holds more than `size` hits, removes
  // the worst and returns it (it may be `hit` itself), else null.
  virtual DocumentMatch* AddNotExceedingSize(DocumentMatch* hit, size_t size) = 0;
  // The hits after the best `skip`, best first, each passed through
  // `fixup`; its first error is returned. Empties the store.
  virtual Result<DocumentMatchCollection> Final(size_t skip, const Fixup& fixup) = 0;
};

}  // namespace nimbo::search
