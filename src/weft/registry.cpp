#include "weft/registry.h"

#include <cstdint>

#include "weft/format.h"

namespace nimbo::weft {

namespace {
constexpr uint64_t kFnvOffset = 14695981039346656037ULL;
constexpr uint64_t kFnvPrime = 1099511628211ULL;

inline uint64_t Mix(uint64_t h, uint64_t v) { return (h ^ v) * kFnvPrime; }
}  // namespace

Registry::Registry(BuilderNodePool* pool, size_t table_size, size_t mru_size)
    : pool_(pool),
      table_size_(table_size == 0 ? 1 : table_size),
      mru_size_(mru_size == 0 ? 1 : mru_size),
      storage_(table_size_.divisor() * mru_size_ + kCacheLine / sizeof(Cell)) {
  const auto misalign = reinterpret_cast<uintptr_t>(storage_.data()) % kCacheLine;
  cells_ = storage_.data() + (misalign == 0 ? 0 : (kCacheLine - misalign) / sizeof(Cell));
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

uint64_t Registry::Entry(BuilderNode* node, uint64_t** cell_addr) {
  const uint64_t hash = Hash(*node);
  Cell* bucket = &cells_[table_size_.Of(hash) * mru_size_];
  for (size_t i = 0; i < mru_size_; ++i) {
    if (bucket[i].hash == hash && bucket[i].node != nullptr && bucket[i].node->Equals(*node)) {
      Cell hit = bucket[i];
      for (size_t j = i; j > 0; --j) bucket[j] = bucket[j - 1];
      bucket[0] = hit;
      return hit.addr;
    }
  }
  // Miss: the least recently used cell gives up its node and moves to the front.
  pool_->Put(bucket[mru_size_ - 1].node);
  for (size_t j = mru_size_ - 1; j > 0; --j) bucket[j] = bucket[j - 1];
  bucket[0] = Cell{kNoneAddr, hash, node};
  *cell_addr = &bucket[0].addr;
  return kNoneAddr;
}

void Registry::Reset() {
  for (Cell& c : storage_) {
    pool_->Put(c.node);
    c = Cell{};
  }
}

}  // namespace nimbo::weft
