/*
 * Moves a cursor over a bucket's tree with a fixed stack of frames, one per level from the root,
 * each holding a page or a loaded node and an index into it. Push adds a level through the
 * bucket's PageNode, ChildOf reads the child under a branch frame's index, and DescendFirst or
 * DescendLast follow the first or last children down to a leaf. Next and Prev climb to the nearest
 * frame that can still move, step it and descend again, while Settle makes the leaf slot under the
 * top frame the current entry. A damaged page empties the stack and leaves the transaction's error
 * in the cursor.
 */
#include "karst/cursor.h"

#include "karst/bucket.h"
#include "karst/karst_errors.h"
#include "karst/node.h"
#include "karst/tx.h"

namespace nimbo::karst {

// A loaded node is read in preference to the page, so changes made in this writable transaction
// are seen.
int Cursor::Frame::Count() const {
  return node != nullptr ? static_cast<int>(node->items().size()) : page().count();
}

bool Cursor::Frame::IsLeaf() const { return node != nullptr ? node->is_leaf() : page().is_leaf(); }

// A depth_ of 0 means the cursor has no position; ReadItem and Seek test for it.
void Cursor::Damaged() {
  depth_ = 0;
  SetError(bucket_->ReadError());
}

// Returns false so that callers can return Stop(...) straight from boolean paths.
bool Cursor::Stop(Pgid pgid, const char* what) {
  bucket_->tx_->Damaged(pgid, what);
  Damaged();
  return false;
}

void Cursor::StartWalk(int direction) {
  direction_ = direction;
  entered_ = 0;
}

// The depth check keeps the fixed stack in bounds. entered_ counts pushes since the last StartWalk
// and may not pass the file's page count. A new frame starts at index 0.
bool Cursor::Push(Pgid pgid) {
  if (depth_ == kMaxDepth) return Stop(pgid, "tree deeper than any file can hold");
  if (++entered_ > bucket_->tx_->meta_.pgid) return Stop(pgid, "page entered twice in one walk");
  PageView page;
  Node* node = nullptr;
  if (!bucket_->PageNode(pgid, &page, &node)) {
    Damaged();
    return false;
  }
  stack_[depth_++] = Frame{page.data(), page.size(), page.inline_leaf(), node, pgid, 0};
  return true;
}

// A branch with no elements, or an index moved outside it, has no child to follow.
bool Cursor::ChildOf(const Frame& f, Pgid* child) {
  if (f.index < 0 || f.index >= f.Count()) return Stop(f.pgid, "branch without elements");
  if (f.node != nullptr) {
    *child = f.node->items()[f.index].pgid;
    return true;
  }
  BranchElement e;
  if (!f.page().Branch(f.index, &e)) return Stop(f.pgid, "branch element outside the page");
  *child = e.child;
  return true;
}

bool Cursor::DescendFirst() {
  while (!stack_[depth_ - 1].IsLeaf()) {
    Pgid child;
    if (!ChildOf(stack_[depth_ - 1], &child) || !Push(child)) return false;
  }
  return true;
}

// Each pushed child is set to its last slot, so an empty leaf gets index -1, which the callers
// skip over.
bool Cursor::DescendLast() {
  while (!stack_[depth_ - 1].IsLeaf()) {
    Pgid child;
    if (!ChildOf(stack_[depth_ - 1], &child) || !Push(child)) return false;
    Frame& f = stack_[depth_ - 1];
    f.index = f.Count() - 1;
  }
  return true;
}

bool Cursor::ReadItem(Entry& out) {
  if (depth_ == 0) return false;
  const Frame& f = stack_[depth_ - 1];
  if (f.index < 0 || f.index >= f.Count()) return false;
  if (f.node != nullptr) {
    const Item& item = f.node->items()[f.index];
    out = Entry{item.key, item.value, (item.flags & kBucketLeafFlag) != 0};
    return true;
  }
  LeafElement e;
  if (!f.page().Leaf(f.index, &e)) {
    Stop(f.pgid, "leaf element outside the page");
    return false;
  }
  out = Entry{e.key, e.value, (e.flags & kBucketLeafFlag) != 0};
  return true;
}

std::optional<Entry> Cursor::Raw() {
  Entry item;
  if (!ReadItem(item)) return std::nullopt;
  return item;
}

void Cursor::Settle() {
  // Read straight into the current entry: this is every step of a scan.
  if (!ReadItem(entry_)) {
    SetValid(false);
    return;
  }
  // A nested bucket's value is its header and inline page: not for callers.
  if (entry_.is_bucket) entry_.value = {};
  SetValid(true);
}

// Failed() keeps a cursor that met damage stopped. An empty first leaf, whether emptied or an
// empty root, is passed to Next, which moves on or ends the walk.
void Cursor::SeekToFirst() {
  if (Failed()) return;
  depth_ = 0;
  StartWalk(+1);
  if (!Push(bucket_->header_.root) || !DescendFirst()) return;
  if (stack_[depth_ - 1].Count() == 0) return Next();
  Settle();
}

void Cursor::SeekToLast() {
  if (Failed()) return;
  depth_ = 0;
  StartWalk(-1);
  if (!Push(bucket_->header_.root)) return;
  // Push set index 0, so the root frame is pointed at its last slot here; DescendLast only sets
  // the frames it pushes itself.
  stack_[0].index = stack_[0].Count() - 1;
  if (!DescendLast()) return;
  if (stack_[depth_ - 1].Count() == 0) return Prev();
  Settle();
}

void Cursor::Next() {
  // Turning around restarts the page count, since only a one-way walk is bounded by it.
  if (direction_ != +1) StartWalk(+1);
  for (;;) {
    int i = depth_ - 1;
    // Climbs from the leaf to the nearest frame that has a later slot. Example: with the leaf at
    // its last slot and the parent at slot 1 of 3, the parent steps to 2, the stack is cut above
    // it, and DescendFirst enters that child at index 0.
    for (; i >= 0; --i) {
      Frame& f = stack_[i];
      if (f.index < f.Count() - 1) {
        ++f.index;
        break;
      }
    }
    if (i < 0) {
      depth_ = 0;
      SetValid(false);
      return;
    }
    depth_ = i + 1;
    if (!DescendFirst()) return;
    if (stack_[depth_ - 1].Count() == 0) continue;  // an emptied leaf
    return Settle();
  }
}

void Cursor::Prev() {
  if (direction_ != -1) StartWalk(-1);
  for (;;) {
    int i = depth_ - 1;
    for (; i >= 0; --i) {
      Frame& f = stack_[i];
      if (f.index > 0) {
        --f.index;
        break;
      }
    }
    if (i < 0) {
      depth_ = 0;
      SetValid(false);
      return;
    }
    depth_ = i + 1;
    if (!DescendLast()) return;
    if (stack_[depth_ - 1].Count() == 0) continue;
    return Settle();
  }
}

std::optional<Entry> Cursor::SeekRaw(std::string_view key) {
  depth_ = 0;
  StartWalk(+1);
  Pgid pgid = bucket_->header_.root;
  for (;;) {
    if (!Push(pgid)) return std::nullopt;
    Frame& f = stack_[depth_ - 1];
    int count = f.Count();
    if (f.IsLeaf()) {
      // The first key at or after `key`.
      int lo = 0, hi = count;
      if (f.node != nullptr) {
        const auto& items = f.node->items();
        while (lo < hi) {
          int mid = (lo + hi) / 2;
          if (items[mid].key < key) lo = mid + 1; else hi = mid;
        }
      } else {
        PageView page = f.page();
        while (lo < hi) {
          int mid = (lo + hi) / 2;
          LeafElement e;
          if (!page.Leaf(mid, &e)) {
            Stop(f.pgid, "leaf element outside the page");
            return std::nullopt;
          }
          if (e.key < key) lo = mid + 1; else hi = mid;
        }
      }
      // lo may equal count, one past the leaf's last item; Raw then returns none, but the stack
      // stays positioned there.
      f.index = lo;
      return Raw();
    }
    // The last child whose first key is at or before `key` (the first
    // child when `key` precedes them all).
    int lo = 0, hi = count;
    if (f.node != nullptr) {
      const auto& items = f.node->items();
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (items[mid].key <= key) lo = mid + 1; else hi = mid;
      }
    } else {
      PageView page = f.page();
      while (lo < hi) {
        int mid = (lo + hi) / 2;
        BranchElement e;
        if (!page.Branch(mid, &e)) {
          Stop(f.pgid, "branch element outside the page");
          return std::nullopt;
        }
        if (e.key <= key) lo = mid + 1; else hi = mid;
      }
    }
    // Example: with branch keys b, m, t and key n, lo ends at 2 (t is the first key after n), so
    // index 1 follows the child that starts at m; key a gives lo 0 and the first child.
    f.index = lo > 0 ? lo - 1 : 0;
    if (!ChildOf(f, &pgid)) return std::nullopt;
  }
}

void Cursor::Seek(std::string_view key) {
  if (Failed()) return;
  SeekRaw(key);
  if (depth_ == 0) return;  // a damaged page
  const Frame& f = stack_[depth_ - 1];
  // The key is past this leaf's last item, so Next climbs to the first item of the next leaf.
  if (f.index >= f.Count()) return Next();
  Settle();
}

Node* Cursor::LeafNode() {
  if (depth_ == 0) return nullptr;
  Frame& top = stack_[depth_ - 1];
  // A loaded leaf on top is already the node to change.
  if (top.node != nullptr && top.node->is_leaf()) return top.node;
  // Otherwise the root is loaded and the path is followed by the frames' indexes, storing each
  // node in its frame. A page whose branches do not match the loaded node's children is treated as
  // damage.
  Node* n = stack_[0].node;
  if (n == nullptr && (n = bucket_->NodeFor(stack_[0].pgid, nullptr)) == nullptr) {
    Damaged();
    return nullptr;
  }
  stack_[0].node = n;
  for (int i = 0; i < depth_ - 1; ++i) {
    if (n->is_leaf() || (n = n->ChildAt(stack_[i].index)) == nullptr) {
      Stop(stack_[i].pgid, "branch and node disagree");
      return nullptr;
    }
    // Later moves read the loaded nodes, so they see this transaction's changes.
    stack_[i + 1].node = n;
  }
  if (!n->is_leaf()) {
    Stop(n->pgid(), "branch where a leaf belongs");
    return nullptr;
  }
  return n;
}

Status Cursor::Delete() {
  // Writability is checked first, so a read-only or closed transaction fails even when the cursor
  // is not valid.
  NIMBO_RETURN_IF_ERROR(bucket_->CheckWritable());
  if (!Valid()) return {};
  // After a Delete the cursor still reports the removed entry while the
  // slot under it is the one before: nothing more to remove.
  std::optional<Entry> item = Raw();
  if (!item || item->key != entry_.key) return {};
  if (item->is_bucket) return Fail(ErrIncompatibleValue());
  Node* n = LeafNode();
  if (n == nullptr) return Fail(bucket_->ReadError());
  // Example: items a, b, c with the cursor on b. The delete leaves a, c and index 0, so Next steps
  // to index 1, which is c.
  n->Del(item->key);
  // Next() moves to the entry that followed the deleted one.
  --stack_[depth_ - 1].index;
  return {};
}

}  // namespace nimbo::karst
