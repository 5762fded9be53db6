/*
 * Deduplicates compiled FST states in buckets of mru_size_ cells. A hit moves its cell to the
 * front and returns its address. A miss evicts the bucket's last cell, returning any node it keeps
 * to the pool, and puts the probe in front for the caller to fill in. Tables come from a
 * process-wide pool and go back to it, cleared, on destruction.
 */
#include "weft/registry.h"

#include <sys/mman.h>

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "weft/format.h"

namespace nimbo::weft {

namespace {
constexpr uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

constexpr uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * kFnvPrime; }
}  // namespace

namespace {

// Cleared tables waiting for the next registry, by size. Bounded: a
// registry beyond it unmaps its table.
class TablePool {
 public:
  static TablePool& Instance() {
    static TablePool* pool = new TablePool();  // never destroyed: used until exit
    return *pool;
  }
  void* Take(size_t bytes) {
    std::lock_guard lock(mu_);
    for (size_t i = 0; i < free_.size(); ++i) {
      if (free_[i].bytes != bytes) continue;
      void* table = free_[i].table;
      // The order of free_ does not matter, so the last entry fills the gap.
      free_[i] = free_.back();
      free_.pop_back();
      return table;
    }
    return nullptr;
  }
  bool Give(void* table, size_t bytes) {
    std::lock_guard lock(mu_);
    // On false the deleter unmaps the table instead.
    if (free_.size() >= kMaxTables) return false;
    free_.push_back({table, bytes});
    return true;
  }

 private:
  static constexpr size_t kMaxTables = 16;
  struct Entry {
    void* table;
    size_t bytes;
  };
  std::mutex mu_;
  std::vector<Entry> free_;
};

}  // namespace

Registry::Registry(BuilderNodePool* pool, size_t table_size, size_t mru_size)
    : pool_(pool),
      table_size_(table_size == 0 ? 1 : table_size),
      mru_size_(mru_size == 0 ? 1 : mru_size),
      active_(std::min<uint64_t>(kFirstBuckets, table_size_.divisor())),
      storage_(TakeTable(table_size_.divisor() * mru_size_ * sizeof(Cell))) {
  cells_ = static_cast<Cell*>(storage_.get());
}

Registry::~Registry() { Reset(); }

Registry::Table Registry::TakeTable(size_t bytes) {
  void* table = TablePool::Instance().Take(bytes);
  if (table == nullptr) {
    // Anonymous mappings start zero-filled, which is the all-zero empty-cell state.
    table = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (table == MAP_FAILED) throw std::bad_alloc();
  }
  return Table(table, TableDeleter{bytes});
}

void Registry::TableDeleter::operator()(void* table) const {
  if (!TablePool::Instance().Give(table, bytes)) ::munmap(table, bytes);
}

uint64_t Registry::Hash(const BuilderNode& node) {
  uint64_t h = kFnvOffset;
  h = Mix(h, node.final ? 1 : 0);
  h = Mix(h, node.final_output);
  for (const Transition& t : node.trans) {
    h = Mix(h, t.in);
    h = Mix(h, t.out);
    h = Mix(h, t.addr);
  }
  return h;
}

uint64_t Registry::ChainHash(const Transition& t) {
  // Repeats the first two Mix steps of Hash for a non-final node with output 0, so a chain reaches
  // the same bucket through Entry or EntryChain.
  constexpr uint64_t kChainSeed = Mix(Mix(kFnvOffset, 0), 0);  // not final, final output 0
  return Mix(Mix(Mix(kChainSeed, t.in), t.out), t.addr);
}

Registry::Cell Registry::ChainCell(const Transition& t) {
  Cell cell;
  cell.key = kChainKind | uint64_t{t.in} << 8;
  cell.chain = ChainState{t.out, t.addr};
  return cell;
}

Registry::Cell Registry::CellOf(BuilderNode* node, uint64_t hash) {
  if (!node->final && node->final_output == 0 && node->trans.size() == 1) return ChainCell(node->trans[0]);
  Cell cell;
  // Dropping the low half leaves room for the kind byte; nodes whose upper halves are equal still
  // fall through to Equals in Matches.
  cell.key = kNodeKind | (hash & 0xFFFFFFFF00000000ULL);
  cell.node = node;
  return cell;
}

bool Registry::Matches(const Cell& cell, const Cell& probe) {
  if (cell.key != probe.key) return false;
  if (IsChain(probe)) return cell.chain.out == probe.chain.out && cell.chain.target == probe.chain.target;
  return cell.node->Equals(*probe.node);
}

void Registry::ShiftBack(Cell* bucket, size_t n) {
  // Buckets usually hold two cells, and a loop of cell copies compiles to a
  // memmove call, which costs more than the one copy it makes.
  if (n == 0) return;
  if (n == 1) {
    bucket[1] = bucket[0];
    return;
  }
  std::memmove(static_cast<void*>(bucket + 1), bucket, n * sizeof(Cell));
}

Registry::Lookup Registry::Entry(BuilderNode* node) {
  const uint64_t hash = Hash(*node);
  return Find(CellOf(node, hash), hash);
}

Registry::Lookup Registry::EntryChain(const Transition& t) { return Find(ChainCell(t), ChainHash(t)); }

Registry::Lookup Registry::Find(const Cell& probe, uint64_t hash) {
  Cell* bucket = BucketOf(hash);
  for (size_t i = 0; i < mru_size_; ++i) {
    if (Matches(bucket[i], probe)) {
      const Cell hit = bucket[i];
      // Example: a hit at i = 2 in [A, B, C]. ShiftBack gives [A, A, B], then C goes in front,
      // giving [C, A, B].
      ShiftBack(bucket, i);
      bucket[0] = hit;
      return {hit.addr, nullptr, false};
    }
  }
  // Miss. A table that has taken as many states as it has cells grows.
  if (inserted_ >= active_.divisor() * mru_size_ && active_.divisor() < table_size_.divisor()) {
    const uint64_t grown = std::min(active_.divisor() * kGrowth, table_size_.divisor());
    Clear();
    active_ = FastModulus(grown);
    bucket = BucketOf(hash);
  }
  ++inserted_;
  // The least recently used cell gives up its state and moves to the front.
  if (bucket[0].key == 0) used_buckets_.push_back(static_cast<uint32_t>((bucket - cells_) / mru_size_));
  pool_->Put(KeptNode(bucket[mru_size_ - 1]));
  ShiftBack(bucket, mru_size_ - 1);
  bucket[0] = probe;
  // The caller writes the compiled address through cell_addr; only node cells report kept.
  bucket[0].addr = kNoneAddr;
  return {kNoneAddr, &bucket[0].addr, !IsChain(probe)};
}

void Registry::Clear() {
  for (const uint32_t b : used_buckets_) {
    Cell* bucket = &cells_[b * mru_size_];
    for (size_t i = 0; i < mru_size_; ++i) {
      pool_->Put(KeptNode(bucket[i]));
      // Restores the all-zero empty state, so the table is handed back cleared.
      bucket[i] = Cell{};
    }
  }
  used_buckets_.clear();
  inserted_ = 0;
}

void Registry::Reset() {
  Clear();
  active_ = FastModulus(std::min<uint64_t>(kFirstBuckets, table_size_.divisor()));
}

}  // namespace nimbo::weft
