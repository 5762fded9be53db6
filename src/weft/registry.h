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

  struct Lookup {
    uint64_t addr;        // of the equal state compiled earlier; kNoneAddr on a miss
    uint64_t* cell_addr;  // on a miss: where the caller records the address it compiles the node to
    bool kept;            // on a miss: the registry took `node` over
  };

  // Looks `node` up. On a hit returns the address of the equal state
  // compiled earlier; the caller still owns `node`. On a miss the registry
  // remembers the state: a chain state (one transition, not final) inside
  // its cell, the caller keeping `node`; any other by taking `node` over.
  Lookup Entry(BuilderNode* node);
  // Entry for the chain state whose only transition is `t`, which the
  // caller holds without a node.
  Lookup EntryChain(const Transition& t);

  // Releases every remembered node to the pool.
  void Reset();

 private:
  // Padded to a power of two and buckets aligned to cache lines: a lookup
  // reads a whole bucket, and almost every lookup misses the cache, so a
  // bucket straddling two lines would cost two misses.
  //
  // Nearly all states are chains (one transition, not final), and a chain
  // fits in the cell itself: comparing one reads no node, and its node goes
  // straight back to the pool while it is still in the cache, where a node
  // kept in the registry would come back to the pool (and from it to the
  // next key) long out of it. Other states are compared through the node
  // the registry keeps.
  // All-zero bytes are an empty cell.
  struct ChainState {
    uint64_t out;
    uint64_t target;
  };
  struct alignas(32) Cell {
    uint64_t addr = 0;
    // Zero when empty; else the kind in the low byte, then a chain's input
    // byte, or a node's hash upper half (most node misses never touch the
    // node).
    uint64_t key = 0;
    union {
      ChainState chain;
      BuilderNode* node;
    };
    Cell() : chain{0, 0} {}
  };
  static_assert(sizeof(Cell) == 32);
  static constexpr uint64_t kChainKind = 1;
  static constexpr uint64_t kNodeKind = 2;

  static uint64_t Hash(const BuilderNode& node);
  // Hash() of a chain state with transition `t`.
  static uint64_t ChainHash(const Transition& t);
  // `node` as a cell would remember it (the address not yet known).
  static Cell CellOf(BuilderNode* node, uint64_t hash);
  static Cell ChainCell(const Transition& t);
  // Entry's lookup of the state `probe` stands for.
  Lookup Find(const Cell& probe, uint64_t hash);
  static bool IsChain(const Cell& cell) { return (cell.key & 0xFF) == kChainKind; }
  // The node a cell keeps, or null.
  static BuilderNode* KeptNode(const Cell& cell) { return (cell.key & 0xFF) == kNodeKind ? cell.node : nullptr; }
  static bool Matches(const Cell& cell, const Cell& probe);
  // Moves the first `n` cells of a bucket one place back.
  static void ShiftBack(Cell* bucket, size_t n);
  static constexpr size_t kCacheLine = 64;
  static constexpr uint64_t kFirstBuckets = 1024;
  static constexpr uint64_t kGrowth = 4;

  Cell* BucketOf(uint64_t hash) { return &cells_[active_.Of(hash) * mru_size_]; }
  // Forgets every remembered state (kept nodes go back to the pool).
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
