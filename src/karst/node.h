#pragma once
// A page that a writable transaction changes, read into memory: its items
// can be inserted and removed, and at commit the node is rebalanced, split
// to fit pages and written to newly allocated pages.
//
// Nodes are owned by their transaction and live until it ends. Item keys
// and values are views into the mapping or into the transaction's arena;
// Dereference() moves the former into the arena before the mapping moves.

#include <cstdint>
#include <string_view>
#include <vector>

#include "karst/page.h"
#include "util/error.h"

namespace nimbo::karst {

class Arena;
class Bucket;

struct Item {
  uint32_t flags = 0;  // leaf: kBucketLeafFlag for a nested bucket
  Pgid pgid = 0;       // branch: child page
  std::string_view key;
  std::string_view value;
};

class Node {
 public:
  Node(Bucket* bucket, bool is_leaf, Node* parent) : bucket_(bucket), parent_(parent), is_leaf_(is_leaf) {}

  // Fills the node from a branch or leaf page whose header was checked.
  // Fails on an element that points outside the page.
  Status Read(const PageView& page, Pgid pgid);
  // Writes header flags, count and elements into a zeroed buffer large
  // enough for Size().
  void Write(uint8_t* page) const;

  // Page bytes the node needs: header plus element, key and value per item.
  size_t Size() const;
  bool SizeLessThan(size_t limit) const;
  // Whether each element's position (a 32-bit distance from the element to
  // its key) can be written.
  bool PositionsFit() const;

  // Inserts or replaces the item keyed `old_key`, giving it `new_key`.
  void Put(std::string_view old_key, std::string_view new_key, std::string_view value, Pgid pgid,
           uint32_t flags);
  // Removes the item keyed `key`, if any, and marks the node for rebalance.
  void Del(std::string_view key);

  // Child `i` of a branch, read into a node; nullptr when its page is damaged.
  Node* ChildAt(size_t i);

  // Merges the node with a sibling when it had deletions and became small.
  void Rebalance();
  // Writes this subtree to new pages, children first, splitting as needed.
  Status Spill();
  // Frees the page the node was read from.
  void Free();
  // Copies every key and value that points into the mapping into `arena`.
  void Dereference(Arena& arena);

  Node* Root() {
    Node* n = this;
    while (n->parent_ != nullptr) n = n->parent_;
    return n;
  }

  bool is_leaf() const { return is_leaf_; }
  Pgid pgid() const { return pgid_; }
  Node* parent() const { return parent_; }
  const std::vector<Item>& items() const { return items_; }

 private:
  friend class Bucket;

  size_t MinKeys() const { return is_leaf_ ? 1 : 2; }
  size_t ChildIndex(const Node* child) const;
  Node* NextSibling();
  Node* PrevSibling();
  void RemoveChild(Node* child);
  // Splits into nodes that each fit a page at the bucket's fill fraction;
  // the first is this node.
  std::vector<Node*> Split(size_t page_size);
  // Moves the children of `from` that are loaded under this node.
  void AdoptChildrenOf(const std::vector<Item>& items);
  void Discard();

  Bucket* bucket_;
  Node* parent_;
  bool is_leaf_;
  bool unbalanced_ = false;
  bool spilled_ = false;
  bool discarded_ = false;  // removed from its bucket by a merge
  std::string_view key_;    // first key when read, to find the node in its parent
  Pgid pgid_ = 0;           // 0: not written to a page yet
  std::vector<Node*> children_;  // loaded children, for spilling
  std::vector<Item> items_;
};

}  // namespace nimbo::karst
