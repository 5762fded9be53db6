#pragma once
// Remembers recently compiled states so that equal states are written once.
// A fixed table of buckets, each a small most-recently-used list: memory
// stays bounded however many keys are built, at the price of missing some
// old duplicates (the FST is then slightly larger, never wrong).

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

  static uint64_t Hash(const BuilderNode& node);

  BuilderNodePool* pool_;
  FastModulus table_size_;  // buckets are chosen by hash modulo the table size
  size_t mru_size_;
  struct Free {
    void operator()(void* bytes) const { std::free(bytes); }
  };
  // One line more than the table, for aligning. Zeroed by calloc, which
  // takes fresh zero pages from the system for a table this large: a
  // builder pays only for the buckets it touches, not for clearing the
  // whole table, which dominated building small FSTs.
  std::unique_ptr<void, Free> storage_;
  Cell* cells_;                // table_size_ buckets of mru_size_ cells
  // Buckets that received a node since the last Reset, so that resetting
  // after a small FST costs what it held, not the whole table.
  std::vector<uint32_t> used_buckets_;
};

}  // namespace nimbo::weft
