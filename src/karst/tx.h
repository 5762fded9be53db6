#pragma once
// Tx: a read-only or writable transaction.
//
// A read-only transaction sees the store as it was committed when it began;
// any number run beside the one writable transaction. A transaction and
// everything it hands out (buckets, cursors, keys, values) belong to one
// thread at a time. Destroying an open transaction rolls it back.
//
// REQUIRES: a thread that holds an open read-only transaction does not
// commit a writable one that may enlarge the mapping (the writer waits for
// readers to leave the old mapping).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "karst/arena.h"
#include "karst/bucket.h"
#include "karst/cursor.h"
#include "karst/meta.h"
#include "karst/node.h"
#include "karst/page.h"
#include "util/error.h"

namespace nimbo::karst {

class DB;

// What one writable transaction did, added up per store.
struct TxStats {
  uint64_t page_count = 0;  // pages allocated
  uint64_t page_alloc = 0;  // bytes allocated
  uint64_t node_count = 0;  // pages read into nodes
  uint64_t rebalance = 0;
  uint64_t split = 0;
  uint64_t spill = 0;
  uint64_t write = 0;  // pages written, meta included

  void Add(const TxStats& o) {
    page_count += o.page_count;
    page_alloc += o.page_alloc;
    node_count += o.node_count;
    rebalance += o.rebalance;
    split += o.split;
    spill += o.spill;
    write += o.write;
  }
};

class Tx {
 public:
  ~Tx();
  Tx(const Tx&) = delete;
  Tx& operator=(const Tx&) = delete;

  // The top-level bucket `name`, or nullptr when there is none.
  karst::Bucket* Bucket(std::string_view name) { return root_.Nested(name); }
  Result<karst::Bucket*> CreateBucket(std::string_view name) { return root_.CreateBucket(name); }
  Result<karst::Bucket*> CreateBucketIfNotExists(std::string_view name) {
    return root_.CreateBucketIfNotExists(name);
  }
  Status DeleteBucket(std::string_view name) { return root_.DeleteBucket(name); }
  // A cursor over the top-level bucket names.
  karst::Cursor Cursor() { return root_.Cursor(); }
  // Calls f for every top-level bucket in name order.
  Status ForEach(const std::function<Status(std::string_view name, karst::Bucket& bucket)>& f);

  // Writes the changes durably: "tx closed", "tx not writable", or the
  // error of a failed write or flush (the transaction is rolled back and the
  // store keeps its last committed state).
  Status Commit();
  // Ends the transaction, discarding its changes. "tx closed" when it
  // already ended.
  Status Rollback();
  // Runs f after a successful commit, once the writer lock is released.
  void OnCommit(std::function<void()> f) { on_commit_.push_back(std::move(f)); }

  bool Writable() const { return writable_; }
  Txid ID() const { return meta_.txid; }
  // The first damaged page that a read in this transaction met, or OK.
  // Commit refuses to write after one.
  const Status& Err() const { return err_; }
  // Bytes of the file as this transaction sees it.
  uint64_t Size() const { return meta_.pgid * page_size_; }
  uint32_t PageSize() const { return page_size_; }
  DB* db() const { return db_; }
  const Meta& meta() const { return meta_; }
  const TxStats& Stats() const { return stats_; }


 private:
  friend class DB;
  friend class Checker;
  friend class karst::Bucket;
  friend class karst::Cursor;
  friend class Node;

  struct DirtyPage {
    std::unique_ptr<uint8_t[]> data;
    uint32_t pages;
  };

  Tx(DB* db, bool writable, const Meta& meta);

  bool closed() const { return db_ == nullptr; }
  // Page `id` with its overflow run, from this transaction's dirty pages or
  // the mapping. False (and Err() set) when the number, the header id or
  // the run is out of range.
  bool PageAt(Pgid id, PageView* out);
  // Records the first damaged page; returns false for the caller to return.
  bool Damaged(Pgid id, const char* what);

  Node* NewNode(karst::Bucket* bucket, bool is_leaf, Node* parent);
  karst::Bucket* NewBucket(BucketHeader header, PageView inline_page);
  Arena& arena() { return arena_; }

  // Allocates `count` consecutive pages and a zeroed dirty buffer for them,
  // with the header's id and overflow set.
  Result<uint8_t*> Allocate(size_t count, Pgid* id);
  // Frees page `id` and its overflow run on behalf of this transaction.
  void FreePage(Pgid id);
  // Moves every node's bytes out of the mapping before it is replaced.
  void Dereference();

  Status WriteDirtyPages();
  Status WriteMeta();
  // Ends the transaction; `committed` keeps the freed pages pending.
  void Close(bool committed);
  void RollbackWritable();

  DB* db_;
  bool writable_;
  uint32_t page_size_;
  Meta meta_;
  karst::Bucket root_;
  Status err_;
  Arena arena_;
  std::deque<Node> nodes_;
  std::deque<std::unique_ptr<karst::Bucket>> buckets_;
  std::map<Pgid, DirtyPage> dirty_;
  std::vector<std::function<void()>> on_commit_;
  TxStats stats_;
};

}  // namespace nimbo::karst
