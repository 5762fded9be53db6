/*
 * Builds and restructures the in-memory tree of a writable transaction's changed pages. Read loads
 * a node from a PageView; Put and Del edit its sorted items; at commit, Rebalance merges small
 * nodes bottom-up through parent_, and Spill writes children first, splitting each node with Split
 * and allocating fresh pages through the transaction. Parent and child links are kept both in
 * children_ and in the bucket's nodes_ map keyed by page id, and merges and root collapses must
 * update both. A node finds its slot in the parent by its key_, which Spill refreshes after each
 * write.
 */
#include "karst/node.h"

#include <algorithm>

#include "karst/arena.h"
#include "karst/bucket.h"
#include "karst/karst_errors.h"
#include "karst/tx.h"

namespace nimbo::karst {
namespace {

// Index of the first item whose key is not below `key`.
size_t LowerBound(const std::vector<Item>& items, std::string_view key) {
  // Relies on items_ being sorted by key; Put keeps that order and Read assumes the page already
  // had it.
  return std::lower_bound(items.begin(), items.end(), key,
                          [](const Item& item, std::string_view k) { return item.key < k; }) -
         items.begin();
}

}  // namespace

Status Node::Read(const PageView& page, Pgid pgid) {
  pgid_ = pgid;
  is_leaf_ = page.is_leaf();
  size_t n = page.count();
  items_.resize(n);
  for (size_t i = 0; i < n; ++i) {
    Item& item = items_[i];
    if (is_leaf_) {
      LeafElement e;
      if (!page.Leaf(i, &e)) return Fail(ErrDamagedPage(pgid, "leaf element outside the page"));
      item.flags = e.flags;
      item.key = e.key;
      item.value = e.value;
    } else {
      BranchElement e;
      if (!page.Branch(i, &e)) return Fail(ErrDamagedPage(pgid, "branch element outside the page"));
      item.pgid = e.child;
      item.key = e.key;
    }
  }
  // key_ remembers the first key as it stood in the parent, so the node can still be found there
  // after its own first item changes.
  key_ = items_.empty() ? std::string_view() : items_[0].key;
  return {};
}

void Node::Write(uint8_t* page) const {
  NIMBO_CHECK_MSG(items_.size() <= kMaxElementsPerPage, "too many elements for one page");
  Store16(page + 8, is_leaf_ ? kLeafPage : kBranchPage);
  Store16(page + 10, static_cast<uint16_t>(items_.size()));
  uint8_t* elem = page + kPageHeaderSize;
  // Key and value bytes are packed right after the whole element array, in item order.
  uint8_t* data = elem + items_.size() * kElementSize;
  for (const Item& item : items_) {
    // Each position is measured from the start of the element itself, not from the page, which
    // matches PageView::Leaf and Branch.
    uint32_t pos = static_cast<uint32_t>(data - elem);
    if (is_leaf_) {
      Store32(elem, item.flags);
      Store32(elem + 4, pos);
      Store32(elem + 8, static_cast<uint32_t>(item.key.size()));
      Store32(elem + 12, static_cast<uint32_t>(item.value.size()));
    } else {
      Store32(elem, pos);
      Store32(elem + 4, static_cast<uint32_t>(item.key.size()));
      Store64(elem + 8, item.pgid);
    }
    std::memcpy(data, item.key.data(), item.key.size());
    data += item.key.size();
    if (!item.value.empty()) std::memcpy(data, item.value.data(), item.value.size());
    data += item.value.size();
    elem += kElementSize;
  }
}

size_t Node::Size() const {
  size_t size = kPageHeaderSize;
  for (const Item& item : items_) size += kElementSize + item.key.size() + item.value.size();
  return size;
}

bool Node::PositionsFit() const {
  // The last key lies furthest from its element, at most as far as from the
  // start of the page.
  if (items_.empty()) return true;
  const Item& last = items_.back();
  // This bound is looser than the real position by the header and the earlier elements, so it may
  // refuse a node that would have fit, but never accepts one that overflows.
  return Size() - last.key.size() - last.value.size() <= UINT32_MAX;
}

bool Node::SizeLessThan(size_t limit) const {
  size_t size = kPageHeaderSize;
  for (const Item& item : items_) {
    size += kElementSize + item.key.size() + item.value.size();
    // Stops as soon as the limit is reached, so a huge node is not summed to the end.
    if (size >= limit) return false;
  }
  return true;
}

void Node::Put(std::string_view old_key, std::string_view new_key, std::string_view value, Pgid pgid,
               uint32_t flags) {
  NIMBO_CHECK_MSG(pgid < bucket_->tx_->meta_.pgid, "page number above the high-water mark");
  NIMBO_CHECK_MSG(!old_key.empty() && !new_key.empty(), "zero-length key");
  // The slot is chosen by `old_key`, so `new_key` has to sort into the same place or the order
  // breaks. Spill uses this to rename a child's entry to its new first key.
  size_t index = LowerBound(items_, old_key);
  // A missing key gets an empty slot at its sorted position; either way the slot is then
  // overwritten whole.
  if (index == items_.size() || items_[index].key != old_key) items_.insert(items_.begin() + index, Item{});
  items_[index] = Item{flags, pgid, new_key, value};
}

void Node::Del(std::string_view key) {
  size_t index = LowerBound(items_, key);
  if (index == items_.size() || items_[index].key != key) return;
  items_.erase(items_.begin() + index);
  // Only an actual removal marks the node, so deleting an absent key never triggers a rebalance.
  unbalanced_ = true;
}

Node* Node::ChildAt(size_t i) {
  NIMBO_CHECK_MSG(!is_leaf_, "child of a leaf");
  return bucket_->NodeFor(items_[i].pgid, this);
}

// Finds the child by the key_ it had when read, which matches its entry in this branch until Spill
// renames both together.
size_t Node::ChildIndex(const Node* child) const { return LowerBound(items_, child->key_); }

Node* Node::NextSibling() {
  if (parent_ == nullptr) return nullptr;
  size_t index = parent_->ChildIndex(this);
  if (index + 1 >= parent_->items_.size()) return nullptr;
  return parent_->ChildAt(index + 1);
}

Node* Node::PrevSibling() {
  if (parent_ == nullptr) return nullptr;
  size_t index = parent_->ChildIndex(this);
  if (index == 0) return nullptr;
  return parent_->ChildAt(index - 1);
}

void Node::RemoveChild(Node* child) {
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
}

// Only children already loaded as nodes are moved; items whose pages were never read stay
// referenced by page id alone.
void Node::AdoptChildrenOf(const std::vector<Item>& items) {
  for (const Item& item : items) {
    auto it = bucket_->nodes_.find(item.pgid);
    if (it == bucket_->nodes_.end()) continue;
    Node* child = it->second;
    child->parent_->RemoveChild(child);
    child->parent_ = this;
    children_.push_back(child);
  }
}

void Node::Discard() {
  // The map entry is removed only when it still points at this node, since after a root collapse
  // another node may own that id.
  if (auto it = bucket_->nodes_.find(pgid_); it != bucket_->nodes_.end() && it->second == this) {
    bucket_->nodes_.erase(it);
  }
  discarded_ = true;
  Free();
}

void Node::Rebalance() {
  if (!unbalanced_ || discarded_) return;
  unbalanced_ = false;
  ++bucket_->tx_->stats_.rebalance;

  // Example: with 4096-byte pages the threshold is 1024, so a leaf of 1100 bytes holding 2 items
  // is left alone, while one of 900 bytes is merged.
  size_t threshold = bucket_->tx_->page_size_ / 4;
  if (Size() > threshold && items_.size() > MinKeys()) return;

  if (parent_ == nullptr) {
    // A root branch with a single child is replaced by that child.
    if (!is_leaf_ && items_.size() == 1) {
      // The root keeps its own identity and takes over the child's contents, so the bucket's
      // pointer to its root stays valid.
      Node* child = bucket_->NodeFor(items_[0].pgid, this);
      if (child == nullptr) return;  // damaged: the commit will refuse
      is_leaf_ = child->is_leaf_;
      items_ = child->items_;
      children_ = child->children_;
      for (const Item& item : items_) {
        // Loaded grandchildren are pointed at the root directly, because the child they hung from
        // is discarded.
        if (auto it = bucket_->nodes_.find(item.pgid); it != bucket_->nodes_.end()) it->second->parent_ = this;
      }
      child->parent_ = nullptr;
      child->Discard();
    }
    return;
  }

  // An empty node is dropped from its parent; the parent's Del marks it unbalanced, so the
  // recursive call can merge it in turn.
  if (items_.empty()) {
    parent_->Del(key_);
    parent_->RemoveChild(this);
    Discard();
    parent_->Rebalance();
    return;
  }

  if (parent_->is_leaf_) {
    // Only a page that two branches share ends up below a root that
    // became a leaf.
    bucket_->tx_->Damaged(pgid_, "page shared by two branches");
    return;
  }
  if (parent_->items_.size() < 2) {
    bucket_->tx_->Damaged(parent_->pgid_, "branch with a single child below the root");
    return;
  }
  // The first child has no left neighbour, so it absorbs its right sibling; every other node is
  // folded into its left sibling, keeping items in key order.
  bool use_next = parent_->ChildIndex(this) == 0;
  Node* target = use_next ? NextSibling() : PrevSibling();
  if (target == nullptr) return;  // damaged sibling: the commit will refuse

  if (use_next) {
    AdoptChildrenOf(target->items_);
    items_.insert(items_.end(), target->items_.begin(), target->items_.end());
    parent_->Del(target->key_);
    parent_->RemoveChild(target);
    target->Discard();
  } else {
    target->AdoptChildrenOf(items_);
    target->items_.insert(target->items_.end(), items_.begin(), items_.end());
    parent_->Del(key_);
    parent_->RemoveChild(this);
    Discard();
  }
  // The parent lost an entry through Del above, so it may now be small enough to merge too.
  parent_->Rebalance();
}

std::vector<Node*> Node::Split(size_t page_size) {
  std::vector<Node*> nodes{this};
  size_t n = items_.size();
  if (n <= 4 || (n <= kMaxElementsPerPage && SizeLessThan(page_size))) return nodes;
  // The fill fraction is clamped to 0.1 through 1.0, so a bad setting can neither make one-item
  // pages nor overfill a page.
  double fill = std::clamp(bucket_->fill_percent_, 0.1, 1.0);
  size_t threshold = static_cast<size_t>(static_cast<double>(page_size) * fill);

  // Cut points in one pass. Each piece is split off the remainder as if the
  // remainder were split in two: it takes items until the next one would
  // pass the threshold (at least two, leaving at least two), and the rest
  // splits again while it has more than 4 items and fills a page. Pages
  // large enough to hold more elements than a page header can count are cut
  // at that count too.
  std::vector<size_t> suffix(n + 1, 0);  // element bytes from i to the end
  // suffix[i] - suffix[i+1] is then the byte size of item i alone, used by the cut loop.
  for (size_t i = n; i-- > 0;) suffix[i] = suffix[i + 1] + kElementSize + items_[i].key.size() + items_[i].value.size();
  std::vector<size_t> cuts;
  for (size_t start = 0;
       n - start > 4 && (n - start > kMaxElementsPerPage || kPageHeaderSize + suffix[start] >= page_size);) {
    size_t size = kPageHeaderSize, index = start;
    // Stopping at n-2 leaves at least two items after every cut. Example: ten 1000-byte items,
    // 4096-byte pages, fill 0.5 (threshold 2048) give cuts at 2, 4 and 6; pieces hold 2, 2, 2 and
    // 4 items, and the 4-item tail ends the loop.
    for (size_t i = start; i + 2 < n; ++i) {
      index = i;
      size_t elem = suffix[i] - suffix[i + 1];
      if (i - start >= 2 && (size + elem > threshold || i - start == kMaxElementsPerPage)) break;
      size += elem;
    }
    cuts.push_back(index);
    start = index;
  }

  Tx* tx = bucket_->tx_;
  if (parent_ == nullptr) {
    // A split root gets a new parent branch with no page yet; its pgid_ of 0 is what makes Spill
    // write it afterwards.
    parent_ = tx->NewNode(bucket_, false, nullptr);
    parent_->children_.push_back(this);
  }
  for (size_t c = 0; c < cuts.size(); ++c) {
    size_t end = c + 1 < cuts.size() ? cuts[c + 1] : n;
    Node* next = tx->NewNode(bucket_, is_leaf_, parent_);
    parent_->children_.push_back(next);
    next->items_.assign(items_.begin() + cuts[c], items_.begin() + end);
    nodes.push_back(next);
    ++tx->stats_.split;
  }
  // Runs only after the pieces are copied out; the loop above always makes at least one cut, since
  // the early return catches every node that fits.
  items_.resize(cuts.front());
  return nodes;
}

Status Node::Spill() {
  if (spilled_) return {};
  Tx* tx = bucket_->tx_;
  // Spilling a child may load its siblings, so the list may grow as we go.
  auto first_key = [](const Node* n) { return n->items_.empty() ? n->key_ : n->items_.front().key; };
  // Sorting by first key gives children an order that ascends with their keys; indexing instead of
  // iterating copes with the list growing.
  std::sort(children_.begin(), children_.end(),
            [&](const Node* a, const Node* b) { return first_key(a) < first_key(b); });
  for (size_t i = 0; i < children_.size(); ++i) NIMBO_RETURN_IF_ERROR(children_[i]->Spill());
  children_.clear();

  for (Node* node : Split(tx->page_size_)) {
    // Items this store refuses can still come from a file written elsewhere.
    if (!node->PositionsFit()) return Fail(ErrValueTooLarge());
    // Copy-on-write: the page the node was read from goes back to the free list, and the node
    // always gets new pages.
    if (node->pgid_ > 0) {
      tx->FreePage(node->pgid_);
      node->pgid_ = 0;
    }
    // Rounds up to whole pages. Example: 5000 bytes on 4096-byte pages take 2 pages, one of them
    // overflow.
    size_t count = (node->Size() + tx->page_size_ - 1) / tx->page_size_;
    Pgid id = 0;
    NIMBO_ASSIGN_OR_RETURN(auto page, tx->Allocate(count, &id));
    NIMBO_CHECK_MSG(id < tx->meta_.pgid, "page number above the high-water mark");
    node->pgid_ = id;
    node->Write(page);
    node->spilled_ = true;
    if (node->parent_ != nullptr) {
      // A node that had no key_ yet, such as a piece just made by Split, is inserted into the
      // parent under its own first key.
      std::string_view key = node->key_.empty() ? node->items_.front().key : node->key_;
      node->parent_->Put(key, node->items_.front().key, {}, id, 0);
      node->key_ = node->items_.front().key;
    }
    ++tx->stats_.spill;
  }

  // The root split: spill the new root above it too.
  if (parent_ != nullptr && parent_->pgid_ == 0) {
    children_.clear();
    return parent_->Spill();
  }
  return {};
}

void Node::Free() {
  if (pgid_ == 0) return;
  bucket_->tx_->FreePage(pgid_);
  pgid_ = 0;
}

// Must run before the mapping moves, while every view still points at readable bytes.
void Node::Dereference(Arena& arena) {
  key_ = arena.Copy(key_);
  for (Item& item : items_) {
    item.key = arena.Copy(item.key);
    item.value = arena.Copy(item.value);
  }
}

}  // namespace nimbo::karst
