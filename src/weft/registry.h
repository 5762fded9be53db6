#pragma once
// Remembers recently compiled states so that equal states are written once.
// A fixed table of buckets, each a small most-recently-used list: memory
// stays bounded however many keys are built, at the price of missing some
// old duplicates (the FST is then slightly larger, never wrong).

#include <sys/mman.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "util/fast_modulus.h"
#include "weft/builder_node.h"

namespace nimbo::weft {

class Registry {
 public:
  // Nodes held by the registry come from and go back to `pool`, which must
  // outlive it.
  Registry(BuilderNodePool* pool, size_t table_size, size_t mru_size);
  // Hands the table, cleared, back for the next registry.
  ~Registry();
  // The table is addressed through a pointer into its own storage.
  Registry(const Registry&) = delete;
  Registry& operator=(const Registry&) = delete;

  // Looks `node` up. On a hit returns the address of the equal state
  // compiled earlier (the caller still owns `node`). On a miss the registry
  // takes `node` over, returns kNoneAddr, and `*cell_addr` is where the
  // caller records the address it compiles the node to.
  uint64_t Entry(BuilderNode* node, uint64_t** cell_addr);

  // Releases every remembered node to the pool.
  void Reset();

 private:
  // Padded to a power of two and buckets aligned to cache lines: a lookup
  // reads a whole bucket, and almost every lookup misses the cache, so a
  // bucket straddling two lines would cost two misses.
  // All-zero bytes are an empty cell.
  struct alignas(32) Cell {
    uint64_t addr = 0;
    uint64_t hash = 0;  // checked first: most misses never touch the node
    BuilderNode* node = nullptr;
  };
  static constexpr size_t kCacheLine = 64;
  static constexpr uint64_t kFirstBuckets = 1024;
  static constexpr uint64_t kGrowth = 4;

  static uint64_t Hash(const BuilderNode& node);
  Cell* BucketOf(uint64_t hash) { return &cells_[active_.Of(hash) * mru_size_]; }
  // Forgets every remembered node (they go back to the pool).
  void Clear();

  BuilderNodePool* pool_;
  FastModulus table_size_;  // the most buckets the registry uses
  size_t mru_size_;
  // Buckets in use. A registry starts small and grows (forgetting what it
  // holds, which only costs some duplicates) as its FST grows: most FSTs
  // are small, and a lookup in a table beyond the cache is a cache miss
  // each time, which dominated building them.
  FastModulus active_;
  size_t inserted_ = 0;  // nodes taken since the table last grew or cleared
  // Tables come from a process-wide pool of cleared ones and go back to
  // it: a builder lives for one segment or one merge, and a fresh table
  // paid a page fault for every bucket it touched (a merge of a few small
  // segments spent most of its time there) or, from the allocator, a clear
  // of the whole table. Page aligned, hence cache-line aligned.
  struct TableDeleter {
    size_t bytes;
    void operator()(void* table) const;
  };
  using Table = std::unique_ptr<void, TableDeleter>;
  static Table TakeTable(size_t bytes);
  Table storage_;
  Cell* cells_;  // table_size_ buckets of mru_size_ cells
  // Buckets that received a node since the last Reset, so that resetting
  // after a small FST costs what it held, not the whole table.
  std::vector<uint32_t> used_buckets_;
};

}  // namespace nimbo::weft
