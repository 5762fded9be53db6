/*
 * Bucket is one B+tree keyspace inside a transaction. Its tree is read from pages, or from an
 * inline leaf stored right after its header in the parent's value. Reads go through a Cursor;
 * writes seek with SeekRaw and edit the cursor's leaf Node, with keys and values copied into the
 * transaction arena. Loaded nodes are cached in nodes_ (root_node_ is the tree root), and opened
 * child buckets are cached in buckets_, which Rebalance and Spill recurse through. tx_->err_ reads
 * true while no damage has been recorded.
 */
#include "karst/bucket.h"

#include <vector>

#include "karst/karst_errors.h"
#include "karst/node.h"
#include "karst/tx.h"

namespace nimbo::karst {

Bucket::Bucket(Tx* tx, BucketHeader header, PageView inline_page)
    : tx_(tx), header_(header), inline_page_(inline_page) {}

bool Bucket::Writable() const { return tx_->writable_; }

Error Bucket::ReadError() const {
  // With no recorded error, the failure is put on this bucket's root page; otherwise the recorded
  // error is returned.
  return tx_->err_ ? ErrDamagedPage(header_.root, "unreadable") : tx_->err_.error();
}

Status Bucket::CheckWritable() const {
  if (tx_->closed()) return Fail(ErrTxClosed());
  if (!tx_->writable_) return Fail(ErrTxNotWritable());
  return {};
}

// Gives pgid either as an already loaded Node in *node or as a page view. For an inline bucket
// only id 0 is valid, and it is served by root_node_ or the inline leaf. A false return comes from
// Damaged or PageAt.
bool Bucket::PageNode(Pgid pgid, PageView* page, Node** node) {
  *node = nullptr;
  if (header_.root == 0) {
    if (pgid != 0) return tx_->Damaged(pgid, "inline bucket refers to a page");
    if (root_node_ != nullptr) {
      *node = root_node_;
      return true;
    }
    *page = inline_page_;
  } else {
    if (!nodes_.empty()) {
      if (auto it = nodes_.find(pgid); it != nodes_.end()) {
        *node = it->second;
        return true;
      }
    }
    if (!tx_->PageAt(pgid, page)) return false;
  }
  if (!page->NodeHeaderFits()) return tx_->Damaged(pgid, "not a branch or leaf, or elements past its end");
  return true;
}

// Loads pgid as a Node at most once per bucket. The node hangs under parent or becomes root_node_,
// is cached in nodes_ and is counted in the transaction stats. Returns nullptr on a read failure.
Node* Bucket::NodeFor(Pgid pgid, Node* parent) {
  if (auto it = nodes_.find(pgid); it != nodes_.end()) return it->second;
  PageView page;
  Node* loaded = nullptr;
  if (!PageNode(pgid, &page, &loaded)) return nullptr;
  if (loaded != nullptr) return loaded;
  Node* n = tx_->NewNode(this, page.is_leaf(), parent);
  if (auto read = n->Read(page, pgid); !read) {
    tx_->Damaged(pgid, "element outside the page");
    return nullptr;
  }
  if (parent == nullptr) {
    root_node_ = n;
  } else {
    parent->children_.push_back(n);
  }
  nodes_[pgid] = n;
  ++tx_->stats_.node_count;
  return n;
}

Bucket* Bucket::Open(std::string_view value) {
  if (value.size() < kBucketHeaderSize) {
    tx_->Damaged(0, "nested bucket value shorter than its header");
    return nullptr;
  }
  // A writable transaction may change the leaf the value lives in.
  if (tx_->writable_) value = tx_->arena().Copy(value);
  BucketHeader header = ReadBucketHeader(value);
  PageView inline_page;
  // Header root 0 marks an inline bucket whose leaf page follows the header bytes.
  if (header.root == 0) {
    inline_page = PageView::InlineLeaf(reinterpret_cast<const uint8_t*>(value.data()) + kBucketHeaderSize,
                                       value.size() - kBucketHeaderSize);
  }
  return tx_->NewBucket(header, inline_page);
}

std::optional<std::string_view> Bucket::Get(std::string_view key) {
  if (tx_->closed()) return std::nullopt;
  karst::Cursor c(this);
  std::optional<Entry> e = c.SeekRaw(key);
  // SeekRaw can land on a following key, hence the equality check. A nested bucket reads as no
  // value.
  if (!e || e->is_bucket || e->key != key) return std::nullopt;
  return e->value;
}

Status Bucket::Put(std::string_view key, std::string_view value) {
  NIMBO_RETURN_IF_ERROR(CheckWritable());
  if (key.empty()) return Fail(ErrKeyRequired());
  if (key.size() > kMaxKeySize) return Fail(ErrKeyTooLarge());
  if (value.size() > kMaxValueSize) return Fail(ErrValueTooLarge());
  karst::Cursor c(this);
  std::optional<Entry> e = c.SeekRaw(key);
  if (e && e->key == key && e->is_bucket) return Fail(ErrIncompatibleValue());
  Node* n = c.LeafNode();
  if (n == nullptr) return Fail(ReadError());
  // Key and value go into the arena so the node may hold views of them until the transaction ends.
  std::string_view k = tx_->arena().Copy(key);
  n->Put(k, k, tx_->arena().Copy(value), 0, 0);
  return {};
}

Status Bucket::Delete(std::string_view key) {
  NIMBO_RETURN_IF_ERROR(CheckWritable());
  karst::Cursor c(this);
  std::optional<Entry> e = c.SeekRaw(key);
  // A read failure during the seek shows in tx_->err_, which is checked before e is trusted.
  if (!tx_->err_) return Fail(ReadError());
  // Deleting an absent key succeeds and changes nothing.
  if (!e || e->key != key) return {};
  if (e->is_bucket) return Fail(ErrIncompatibleValue());
  Node* n = c.LeafNode();
  if (n == nullptr) return Fail(ReadError());
  n->Del(key);
  return {};
}

Bucket* Bucket::Nested(std::string_view name) {
  if (tx_->closed()) return nullptr;
  // Each name yields one Bucket object per parent, so changes made through it are the ones Spill
  // writes back.
  if (auto it = buckets_.find(name); it != buckets_.end()) return it->second;
  karst::Cursor c(this);
  std::optional<Entry> e = c.SeekRaw(name);
  if (!e || e->key != name || !e->is_bucket) return nullptr;
  Bucket* child = Open(e->value);
  if (child != nullptr) buckets_.emplace(std::string(name), child);
  return child;
}

Result<Bucket*> Bucket::CreateBucket(std::string_view name) {
  NIMBO_RETURN_IF_ERROR(CheckWritable());
  if (name.empty()) return Fail(ErrBucketNameRequired());
  if (name.size() > kMaxKeySize) return Fail(ErrKeyTooLarge());
  karst::Cursor c(this);
  std::optional<Entry> e = c.SeekRaw(name);
  if (e && e->key == name) return Fail(e->is_bucket ? ErrBucketExists() : ErrIncompatibleValue());
  Node* n = c.LeafNode();
  if (n == nullptr) return Fail(ReadError());

  // A new bucket is an empty inline leaf.
  constexpr size_t kEmpty = kBucketHeaderSize + kPageHeaderSize;
  // A zero-filled header means root 0, which marks the value inline. The leaf page header after it
  // has no elements.
  uint8_t* value = tx_->arena().Allocate(kEmpty);
  std::memset(value, 0, kEmpty);
  WritePageHeader(value + kBucketHeaderSize, 0, kLeafPage, 0, 0);
  std::string_view k = tx_->arena().Copy(name);
  n->Put(k, k, std::string_view(reinterpret_cast<const char*>(value), kEmpty), 0, kBucketLeafFlag);
  // The new entry is read back the normal way, so the child is cached in buckets_ like any opened
  // bucket.
  Bucket* child = Nested(name);
  if (child == nullptr) return Fail(tx_->err_ ? ErrBucketNotFound() : ReadError());
  return child;
}

Result<Bucket*> Bucket::CreateBucketIfNotExists(std::string_view name) {
  auto created = CreateBucket(name);
  // Only an existing bucket falls through; every other outcome, success included, is returned as
  // it is.
  if (created || !created.error().HasCode(kBucketExists)) return created;
  Bucket* child = Nested(name);
  if (child == nullptr) return Fail(tx_->err_ ? ErrBucketNotFound() : ReadError());
  return child;
}

Status Bucket::DeleteBucket(std::string_view name) {
  NIMBO_RETURN_IF_ERROR(CheckWritable());
  {
    karst::Cursor c(this);
    std::optional<Entry> e = c.SeekRaw(name);
    if (!tx_->err_) return Fail(ReadError());
    if (!e || e->key != name) return Fail(ErrBucketNotFound());
    if (!e->is_bucket) return Fail(ErrIncompatibleValue());
  }
  Bucket* child = Nested(name);
  if (child == nullptr) return Fail(ReadError());

  // Nested buckets first: their pages are freed one bucket at a time.
  std::vector<std::string> nested;
  // Names are copied out first, so the walk finishes before any nested deletion changes the
  // child's tree.
  karst::Cursor walk = child->Cursor();
  for (walk.SeekToFirst(); walk.Valid(); walk.Next()) {
    if (walk.is_bucket()) nested.emplace_back(walk.key());
  }
  if (!tx_->err_) return Fail(ReadError());
  for (const std::string& n : nested) NIMBO_RETURN_IF_ERROR(child->DeleteBucket(n));

  // Dropping the child from buckets_ keeps Spill from writing it back. Clearing its nodes makes
  // FreePages walk the stored pages.
  if (auto it = buckets_.find(name); it != buckets_.end()) buckets_.erase(it);
  child->nodes_.clear();
  child->root_node_ = nullptr;
  child->FreePages();
  if (!tx_->err_) return Fail(ReadError());

  karst::Cursor c(this);
  // A fresh seek finds the parent's leaf again after the nested deletions and freeing.
  c.SeekRaw(name);
  Node* n = c.LeafNode();
  if (n == nullptr) return Fail(ReadError());
  n->Del(name);
  return {};
}

// The first failure from f stops the walk and is returned. Otherwise the result is the
// transaction's error state, so damage met while walking surfaces here.
Status Bucket::ForEach(const std::function<Status(const Entry&)>& f) {
  if (tx_->closed()) return Fail(ErrTxClosed());
  karst::Cursor c(this);
  for (c.SeekToFirst(); c.Valid(); c.Next()) NIMBO_RETURN_IF_ERROR(f(c.entry()));
  return tx_->err_;
}

Status Bucket::SetSequence(uint64_t value) {
  NIMBO_RETURN_IF_ERROR(CheckWritable());
  // Loading the root makes the commit write the bucket's header.
  if (root_node_ == nullptr && NodeFor(header_.root, nullptr) == nullptr) return Fail(ReadError());
  header_.sequence = value;
  return {};
}

Result<uint64_t> Bucket::NextSequence() {
  // Example: sequence 5 becomes 6 and 6 is returned. If SetSequence fails, the sequence stays
  // unchanged.
  NIMBO_RETURN_IF_ERROR(SetSequence(header_.sequence + 1));
  return header_.sequence;
}

// A bucket can be stored inline only if its root is a loaded leaf with no nested buckets. It must
// also have no more than kMaxElementsPerPage items and an image within a quarter page; 4096-byte
// pages allow 1024 bytes, page header included.
bool Bucket::Inlineable() const {
  const Node* n = root_node_;
  if (n == nullptr || !n->is_leaf() || n->items().size() > kMaxElementsPerPage) return false;
  size_t size = kPageHeaderSize;
  size_t limit = tx_->page_size_ / 4;
  for (const Item& item : n->items()) {
    if (item.flags & kBucketLeafFlag) return false;
    size += kElementSize + item.key.size() + item.value.size();
    if (size > limit) return false;
  }
  return true;
}

std::string_view Bucket::InlineValue() const {
  // The leaf is written right after the header. header_.root must already be 0 so that the header
  // marks the value inline, which is why Spill calls FreePages first.
  size_t size = kBucketHeaderSize + root_node_->Size();
  uint8_t* value = tx_->arena().Allocate(size);
  std::memset(value, 0, size);
  WriteBucketHeader(value, header_);
  root_node_->Write(value + kBucketHeaderSize);
  return std::string_view(reinterpret_cast<const char*>(value), size);
}

void Bucket::FreeSubtree(Pgid pgid, int depth) {
  // Damage stops the walk at once: a page that two branches share is found
  // when it is freed the second time, and going on could take exponentially
  // long over a chain of them.
  if (!tx_->err_) return;
  if (depth > Cursor::kMaxDepth) {
    tx_->Damaged(pgid, "tree deeper than any file can hold");
    return;
  }
  PageView page;
  Node* node = nullptr;
  if (!PageNode(pgid, &page, &node)) return;  // damaged: the commit will refuse
  // A loaded node is walked through its items, which may differ from the stored page, and is
  // released with Free.
  if (node != nullptr) {
    if (!node->is_leaf()) {
      for (const Item& item : node->items()) FreeSubtree(item.pgid, depth + 1);
      if (!tx_->err_) return;
    }
    node->Free();
    return;
  }
  if (!page.is_leaf()) {
    for (size_t i = 0; i < page.count(); ++i) {
      BranchElement e;
      if (!page.Branch(i, &e)) {
        tx_->Damaged(pgid, "branch element outside the page");
        return;
      }
      FreeSubtree(e.child, depth + 1);
    }
    if (!tx_->err_) return;
  }
  // Children are freed before the branch page that points to them.
  tx_->FreePage(pgid);
}

void Bucket::FreePages() {
  if (header_.root == 0) return;
  FreeSubtree(header_.root, 0);
  // With root 0, the bucket owns no pages and any header written for it marks it inline.
  header_.root = 0;
}

void Bucket::Rebalance() {
  // Works on a snapshot of nodes_, so the loop does not rely on nodes_ staying unchanged while
  // nodes rebalance. Child buckets follow.
  std::vector<Node*> nodes;
  nodes.reserve(nodes_.size());
  for (const auto& [pgid, n] : nodes_) nodes.push_back(n);
  for (Node* n : nodes) n->Rebalance();
  for (const auto& [name, child] : buckets_) child->Rebalance();
}

Status Bucket::Spill() {
  // Children spill first, so a spilled child's header carries its new root before the parent
  // stores it.
  for (const auto& [name, child] : buckets_) {
    std::string_view value;
    if (child->Inlineable()) {
      child->FreePages();
      value = child->InlineValue();
    } else {
      NIMBO_RETURN_IF_ERROR(child->Spill());
      uint8_t* header = tx_->arena().Allocate(kBucketHeaderSize);
      WriteBucketHeader(header, child->header_);
      value = std::string_view(reinterpret_cast<const char*>(header), kBucketHeaderSize);
    }
    // A child that was never changed has no root node, and its stored value is left as it was.
    if (child->root_node_ == nullptr) continue;  // unchanged

    // Each child's entry is sought afresh before its value is replaced, and the bucket flag is
    // kept.
    karst::Cursor c(this);
    std::optional<Entry> e = c.SeekRaw(name);
    if (!tx_->err_) return Fail(ReadError());
    if (!e || e->key != name || !e->is_bucket) {
      // Only a leaf whose keys are out of order loses a key it gave out.
      tx_->Damaged(header_.root, "nested bucket no longer found: keys out of order");
      return Fail(ReadError());
    }
    Node* n = c.LeafNode();
    if (n == nullptr) return Fail(ReadError());
    std::string_view k = tx_->arena().Copy(name);
    n->Put(k, k, value, 0, kBucketLeafFlag);
  }
  if (root_node_ == nullptr) return {};
  NIMBO_RETURN_IF_ERROR(root_node_->Spill());
  // After spilling, the root is taken again through Root() rather than kept from before.
  root_node_ = root_node_->Root();
  NIMBO_CHECK_MSG(root_node_->pgid() < tx_->meta_.pgid, "bucket root above the high-water mark");
  // The new root id goes into header_, which the parent's Spill then writes into its own entry.
  header_.root = root_node_->pgid();
  return {};
}

}  // namespace nimbo::karst
