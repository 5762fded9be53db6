#pragma once
// The doc values of one segment's fields that have none stored, rebuilt
// from the postings on first use and kept for the segment's lifetime.
// Shared by every snapshot that holds the segment.
//
// Safe for concurrent use.

#include <atomic>
#include <cstdint>

namespace nimbo::tessel {

class CachedDocs {
 public:
  CachedDocs() = default;
  CachedDocs(const CachedDocs&) = delete;
  CachedDocs& operator=(const CachedDocs&) = delete;

  // Bytes held by the cached values.
  uint64_t Size() const { return size_.load(std::memory_order_relaxed); }

 private:
  std::atomic<uint64_t> size_{0};
};

}  // namespace nimbo::tessel
