#include "analysis/token_storage.h"

#include <sys/mman.h>

#include <cstdint>

namespace nimbo::analysis::token_storage {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;

size_t roundUp(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

}  // namespace

void* AllocateLarge(size_t bytes) {
  const size_t length = roundUp(bytes);
  // mmap aligns only to small pages: map one huge page more than needed
  // and give back the unaligned head and the rest of the tail.
  void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto base = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (base + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
  if (aligned > base) munmap(raw, aligned - base);
  const size_t tail = base + kHugePage - aligned;
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
  // Advice only: without transparent huge pages the block still works.
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void FreeLarge(void* block, size_t bytes) noexcept { munmap(block, roundUp(bytes)); }

}  // namespace nimbo::analysis::token_storage
