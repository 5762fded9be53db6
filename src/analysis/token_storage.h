#pragma once
// The allocator behind TokenStream.
//
// A token record is about 64 bytes, so one call over a text of a few
// megabytes builds a stream of a hundred megabytes or more. Backed by
// ordinary 4 KB pages, every page of that stream is faulted in and zeroed
// one by one when first written, which costs more than tokenizing the text.
// Large blocks therefore come from their own anonymous mapping, aligned to
// 2 MB and marked for transparent huge pages, so that the kernel can fault
// them in 2 MB at a time (where huge pages are disabled it falls back to
// small pages, and the block behaves like any other). Small blocks, the
// streams of ordinary field values, come from std::allocator.
//
// Stateless: every instance can free what any other allocated, so streams
// move and swap freely. Safe for concurrent use.

#include <cstddef>
#include <memory>
#include <new>

namespace nimbo::analysis {

namespace token_storage {

// Blocks of at least this many bytes get a mapping of their own.
inline constexpr size_t kLargeBlockBytes = size_t{4} << 20;

// Returns `bytes` (>= kLargeBlockBytes) of zeroed memory aligned to 2 MB;
// throws std::bad_alloc when the mapping fails, as operator new would.
void* AllocateLarge(size_t bytes);
// Frees a block that AllocateLarge returned for the same `bytes`.
void FreeLarge(void* block, size_t bytes) noexcept;

}  // namespace token_storage

template <typename T>
class TokenStorageAllocator {
 public:
  using value_type = T;

  TokenStorageAllocator() noexcept = default;
  template <typename U>
  TokenStorageAllocator(const TokenStorageAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    const size_t bytes = n * sizeof(T);
    if (bytes >= token_storage::kLargeBlockBytes) return static_cast<T*>(token_storage::AllocateLarge(bytes));
    return std::allocator<T>().allocate(n);
  }

  // The standard guarantees `n` is the count that allocate was given, so
  // the size alone tells which of the two sources the block came from.
  void deallocate(T* p, size_t n) noexcept {
    const size_t bytes = n * sizeof(T);
    if (bytes >= token_storage::kLargeBlockBytes) {
      token_storage::FreeLarge(p, bytes);
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }

  template <typename U>
  bool operator==(const TokenStorageAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace nimbo::analysis
