#pragma once
// Cursor: walks the keys of one bucket in byte order, both ways, following
// the iteration protocol of util/iterator.h.
//
// A cursor borrows its bucket and may be used while the bucket's
// transaction is open; it allocates nothing, and each move costs one step in
// the tree. Keys and values outlive the cursor's moves: they stay valid
// until the transaction ends (in a writable transaction, until the next
// change to the bucket).
//
// A damaged page ends the walk with an error in status(); the transaction
// records it too (Tx::Err()). So does a walk that enters more pages than
// the file holds, whatever the shape of the damage that makes it do so.

#include <cstdint>
#include <optional>
#include <string_view>

#include "karst/page.h"
#include "util/error.h"
#include "util/iterator.h"

namespace nimbo::karst {

class Bucket;
class Node;

// One key of a bucket.
struct Entry {
  std::string_view key;
  std::string_view value;  // empty for a nested bucket
  bool is_bucket = false;  // the key names a nested bucket
};

class Cursor : public IteratorState {
 public:
  explicit Cursor(Bucket* bucket) : bucket_(bucket) {}

  void SeekToFirst();
  void SeekToLast();
  // The first key at or after `key`.
  void Seek(std::string_view key);
  // REQUIRES: Valid().
  void Next();
  void Prev();

  // REQUIRES: Valid().
  const Entry& entry() const { return entry_; }
  std::string_view key() const { return entry_.key; }
  std::string_view value() const { return entry_.value; }
  bool is_bucket() const { return entry_.is_bucket; }

  // Removes the entry under the cursor, which still reports it; Next() then
  // moves to the entry that followed it. Fails with "incompatible value" on
  // a nested bucket, "tx not writable" or "tx closed"; does nothing when the
  // cursor is not Valid().
  Status Delete();

  Bucket* bucket() const { return bucket_; }

 private:
  friend class Bucket;

  // Deep enough for any tree the largest file can hold; deeper means a
  // cycle of damaged pages.
  static constexpr int kMaxDepth = 64;

  // Trivial on purpose: the stack is not initialised up front.
  struct Frame {
    const uint8_t* data;  // the page, when node == nullptr
    size_t size;
    bool inline_leaf;
    Node* node;
    Pgid pgid;
    int index;

    PageView page() const {
      return inline_leaf ? PageView::InlineLeaf(data, size) : PageView(data, size);
    }
    int Count() const;
    bool IsLeaf() const;
  };

  // Positions on the leaf slot for `key` (may be one past the last item)
  // and returns the item there, with a nested bucket's value kept; none
  // past the last item or on a damaged page. The bucket's point lookup: the
  // item does not become the current entry.
  std::optional<Entry> SeekRaw(std::string_view key);
  bool Push(Pgid pgid);
  bool ChildOf(const Frame& frame, Pgid* child);
  bool DescendFirst();
  bool DescendLast();
  // The item under the cursor, with a nested bucket's value kept; none past
  // the last item or on a damaged page.
  std::optional<Entry> Raw();
  // Reads the item under the cursor into `out`; false (and `out` untouched)
  // past the last item or on a damaged page.
  bool ReadItem(Entry& out);
  // Makes the item under the cursor the current entry, or ends the walk.
  void Settle();
  // The leaf node under the cursor, loading the path into nodes (nullptr
  // on a damaged page).
  Node* LeafNode();
  // Records a damaged page and empties the stack.
  bool Stop(Pgid pgid, const char* what);
  // Ends the walk with the damage the transaction recorded.
  void Damaged();

  // Starts counting a walk in `direction` (+1 forward, -1 backward): after
  // a seek, and when the walk turns.
  void StartWalk(int direction);

  Bucket* bucket_;
  int depth_ = 0;
  // Pages entered since the walk began: a walk one way enters each page of
  // a tree at most once, so more than the file holds means that branches
  // share pages, which could make the walk exponentially long.
  uint64_t entered_ = 0;
  int direction_ = 0;
  Entry entry_;
  Frame stack_[kMaxDepth];
};

static_assert(BidirectionalIterator<Cursor> && SeekableIterator<Cursor, std::string_view>);

}  // namespace nimbo::karst
