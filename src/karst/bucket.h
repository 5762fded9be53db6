#pragma once
// Bucket: a named, ordered collection of keys inside a transaction; values
// are byte strings or nested buckets.
//
// Handles are owned by their transaction and valid until it ends. Not safe
// for concurrent use (neither is the transaction).

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "karst/cursor.h"
#include "karst/page.h"
#include "util/error.h"

namespace nimbo::karst {

class Node;
class Tx;

class Bucket {
 public:
  Bucket(const Bucket&) = delete;
  Bucket& operator=(const Bucket&) = delete;

  // The value of `key`, or none when it is absent or names a nested bucket.
  // The bytes stay valid until the transaction ends (in a writable one,
  // until the next change to this bucket).
  std::optional<std::string_view> Get(std::string_view key);
  // Sets `key` to a copy of `value`. "key required", "key too large",
  // "value too large", "incompatible value" (a nested bucket's key),
  // "tx not writable", "tx closed".
  Status Put(std::string_view key, std::string_view value);
  // Removes `key`; absent keys are fine. "incompatible value" for a nested
  // bucket's key.
  Status Delete(std::string_view key);

  // The nested bucket `name`, or nullptr when there is none.
  Bucket* Nested(std::string_view name);
  // "bucket name required", "bucket already exists", "incompatible value"
  // when the key holds a plain value, "key too large".
  Result<Bucket*> CreateBucket(std::string_view name);
  Result<Bucket*> CreateBucketIfNotExists(std::string_view name);
  // Removes the nested bucket and everything in it. "bucket not found",
  // "incompatible value" when the key holds a plain value.
  Status DeleteBucket(std::string_view name);

  karst::Cursor Cursor() { return karst::Cursor(this); }
  // Calls f for every entry in key order; stops at and returns its first
  // error. The bucket must not change during the walk.
  Status ForEach(const std::function<Status(const Entry&)>& f);

  uint64_t Sequence() const { return header_.sequence; }
  Status SetSequence(uint64_t value);
  Result<uint64_t> NextSequence();

  // How full a page is filled before it splits (0.1 to 1.0, default 0.5):
  // 1.0 suits keys appended in order.
  double FillPercent() const { return fill_percent_; }
  void SetFillPercent(double fraction) { fill_percent_ = fraction; }

  Tx* tx() const { return tx_; }
  bool Writable() const;

 private:
  friend class Cursor;
  friend class Node;
  friend class Tx;

  Bucket(Tx* tx, BucketHeader header, PageView inline_page);

  Status CheckWritable() const;
  // The damage a read in this transaction met.
  Error ReadError() const;
  // The page or loaded node for `pgid`; false when the page is damaged.
  bool PageNode(Pgid pgid, PageView* page, Node** node);
  // Loads `pgid` into a node (cached); nullptr when its page is damaged.
  Node* NodeFor(Pgid pgid, Node* parent);
  Bucket* Open(std::string_view value);
  bool Inlineable() const;
  // The bucket's value for its parent when stored inline, in the arena.
  std::string_view InlineValue() const;
  // Frees every page of the bucket's tree; damage is recorded in the
  // transaction.
  void FreePages();
  void FreeSubtree(Pgid pgid, int depth);
  void Rebalance();
  Status Spill();
  void Dereference();

  Tx* tx_;
  BucketHeader header_;
  PageView inline_page_;         // the inline leaf when header_.root == 0
  Node* root_node_ = nullptr;    // loaded root, once the bucket changes
  std::unordered_map<Pgid, Node*> nodes_;
  std::map<std::string, Bucket*, std::less<>> buckets_;  // opened nested buckets
  double fill_percent_ = 0.5;
};

}  // namespace nimbo::karst
