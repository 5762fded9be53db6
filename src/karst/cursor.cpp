#include "karst/cursor.h"

#include "karst/bucket.h"
#include "karst/errors.h"
#include "karst/node.h"
#include "karst/tx.h"

namespace nimbo::karst {
namespace {

Entry Public(Entry e) {
  if (e.is_bucket) e.value = {};
  return e;
}

}  // namespace

int Cursor::Frame::Count() const {
  return node != nullptr ? static_cast<int>(node->items().size()) : page().count();
}

bool Cursor::Frame::IsLeaf() const { return node != nullptr ? node->is_leaf() : page().is_leaf(); }

bool Cursor::Stop(Pgid pgid, const char* what) {
  bucket_->tx_->Damaged(pgid, what);
  depth_ = 0;
  return false;
}

bool Cursor::Push(Pgid pgid) {
  if (depth_ == kMaxDepth) return Stop(pgid, "tree deeper than any file can hold");
  PageView page;
  Node* node = nullptr;
  if (!bucket_->PageNode(pgid, &page, &node)) {
    depth_ = 0;
    return false;
  }
  stack_[depth_++] = Frame{page.data(), page.size(), page.inline_leaf(), node, pgid, 0};
  return true;
}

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

bool Cursor::DescendLast() {
  while (!stack_[depth_ - 1].IsLeaf()) {
    Pgid child;
    if (!ChildOf(stack_[depth_ - 1], &child) || !Push(child)) return false;
    Frame& f = stack_[depth_ - 1];
    f.index = f.Count() - 1;
  }
  return true;
}

Entry Cursor::Raw() {
  if (depth_ == 0) return {};
  const Frame& f = stack_[depth_ - 1];
  if (f.index < 0 || f.index >= f.Count()) return {};
  if (f.node != nullptr) {
    const Item& item = f.node->items()[f.index];
    return Entry{item.key, item.value, (item.flags & kBucketLeafFlag) != 0};
  }
  LeafElement e;
  if (!f.page().Leaf(f.index, &e)) {
    Stop(f.pgid, "leaf element outside the page");
    return {};
  }
  return Entry{e.key, e.value, (e.flags & kBucketLeafFlag) != 0};
}

Entry Cursor::First() {
  depth_ = 0;
  if (!Push(bucket_->header_.root) || !DescendFirst()) return {};
  if (stack_[depth_ - 1].Count() == 0) return Next();
  return Public(Raw());
}

Entry Cursor::Last() {
  depth_ = 0;
  if (!Push(bucket_->header_.root)) return {};
  stack_[0].index = stack_[0].Count() - 1;
  if (!DescendLast()) return {};
  if (stack_[depth_ - 1].Count() == 0) return Prev();
  return Public(Raw());
}

Entry Cursor::Next() {
  for (;;) {
    int i = depth_ - 1;
    for (; i >= 0; --i) {
      Frame& f = stack_[i];
      if (f.index < f.Count() - 1) {
        ++f.index;
        break;
      }
    }
    // Past the last entry: the cursor stays on it.
    if (i < 0) return {};
    depth_ = i + 1;
    if (!DescendFirst()) return {};
    if (stack_[depth_ - 1].Count() == 0) continue;  // an emptied leaf
    return Public(Raw());
  }
}

Entry Cursor::Prev() {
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
      return {};
    }
    depth_ = i + 1;
    if (!DescendLast()) return {};
    if (stack_[depth_ - 1].Count() == 0) continue;
    return Public(Raw());
  }
}

Entry Cursor::SeekRaw(std::string_view key) {
  depth_ = 0;
  Pgid pgid = bucket_->header_.root;
  for (;;) {
    if (!Push(pgid)) return {};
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
            return {};
          }
          if (e.key < key) lo = mid + 1; else hi = mid;
        }
      }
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
          return {};
        }
        if (e.key <= key) lo = mid + 1; else hi = mid;
      }
    }
    f.index = lo > 0 ? lo - 1 : 0;
    if (!ChildOf(f, &pgid)) return {};
  }
}

Entry Cursor::Seek(std::string_view key) {
  Entry e = SeekRaw(key);
  if (depth_ == 0) return {};
  const Frame& f = stack_[depth_ - 1];
  if (f.index >= f.Count()) return Next();
  return Public(e);
}

Node* Cursor::LeafNode() {
  if (depth_ == 0) return nullptr;
  Frame& top = stack_[depth_ - 1];
  if (top.node != nullptr && top.node->is_leaf()) return top.node;
  Node* n = stack_[0].node;
  if (n == nullptr && (n = bucket_->NodeFor(stack_[0].pgid, nullptr)) == nullptr) return nullptr;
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
  NIMBO_RETURN_IF_ERROR(bucket_->CheckWritable());
  Entry e = Raw();
  if (!e) return {};
  if (e.is_bucket) return Fail(ErrIncompatibleValue());
  Node* n = LeafNode();
  if (n == nullptr) return Fail(bucket_->ReadError());
  n->Del(e.key);
  // Next() moves to the entry that followed the deleted one.
  --stack_[depth_ - 1].index;
  return {};
}

}  // namespace nimbo::karst
