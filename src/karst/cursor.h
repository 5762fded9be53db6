#pragma once
// Cursor: walks the keys of one bucket in byte order.
//
// A cursor borrows its bucket and is valid while the bucket's transaction
// is open; it allocates nothing, and each move costs one step in the tree.
// Keys and values it returns stay valid until the transaction ends (in a
// writable transaction, until the next change to the bucket).
//
// A damaged page ends the walk: the move returns no entry and the
// transaction records the error (Tx::Err()).

#include <cstdint>
#include <string_view>

#include "karst/page.h"
#include "util/error.h"

namespace nimbo::karst {

class Bucket;
class Node;

// One key under a cursor. Keys are never empty, so an empty key means "no
// entry": the cursor moved past either end.
struct Entry {
  std::string_view key;
  std::string_view value;  // empty for a nested bucket
  bool is_bucket = false;  // the key names a nested bucket

  explicit operator bool() const { return !key.empty(); }
};

class Cursor {
 public:
  explicit Cursor(Bucket* bucket) : bucket_(bucket) {}

  Entry First();
  Entry Last();
  Entry Next();
  Entry Prev();
  // The first key at or after `key`.
  Entry Seek(std::string_view key);

  // Removes the entry under the cursor. Fails with "incompatible value" on
  // a nested bucket, "tx not writable" or "tx closed".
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
  // and returns the entry there, with a nested bucket's value kept.
  Entry SeekRaw(std::string_view key);
  bool Push(Pgid pgid);
  bool ChildOf(const Frame& frame, Pgid* child);
  bool DescendFirst();
  bool DescendLast();
  // The entry under the cursor, with a nested bucket's value kept.
  Entry Raw();
  // The leaf node under the cursor, loading the path into nodes (nullptr
  // on a damaged page).
  Node* LeafNode();
  // Records a damaged page and empties the stack.
  bool Stop(Pgid pgid, const char* what);

  Bucket* bucket_;
  int depth_ = 0;
  Frame stack_[kMaxDepth];
};

}  // namespace nimbo::karst
