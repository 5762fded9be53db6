#pragma once
// The doc values of one segment's fields that have none stored, rebuilt
// from the postings on first use and kept for the segment's lifetime.
// Shared by every snapshot that holds the segment.
//
// Each field is built once, by the first caller that asks for it; callers
// asking meanwhile wait for that build without holding the cache's lock. A
// failed build keeps its error: the field fails the same way for every
// later caller.
//
// Safe for concurrent use.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysed/doc_value_visitor.h"
#include "segment/segment.h"
#include "util/error.h"
#include "util/string_hash.h"

namespace nimbo::tessel {

class CachedDocs {
 public:
  // The terms of one field per document. Lives as long as its CachedDocs.
  class FieldDocs {
   public:
    // Waits until the field is built; its build error, if any.
    Status Wait() const;
    // Calls `visitor` with (field, term) for each term of local document
    // `number`, in term order. REQUIRES: Wait() succeeded.
    void Visit(uint64_t number, std::string_view field, const analysed::DocValueVisitor& visitor) const;
    // Bytes held once built.
    uint64_t Size() const;

   private:
    friend class CachedDocs;
    // Builds the field from the segment's postings and wakes the waiters,
    // whatever the outcome.
    void Build(segment::Segment& segment, std::string_view field);
    Status collect(segment::Segment& segment, std::string_view field, std::vector<std::string>& docs) const;

    mutable std::mutex m_;
    mutable std::condition_variable built_;
    std::atomic<bool> ready_{false};
    // Set once, before ready_.
    Status err_;
    // The terms of document n, each followed by 0xFF, are
    // bytes_[starts_[n], starts_[n + 1]).
    std::string bytes_;
    std::vector<uint64_t> starts_;
  };

  CachedDocs() = default;
  CachedDocs(const CachedDocs&) = delete;
  CachedDocs& operator=(const CachedDocs&) = delete;

  // Builds those of `fields` the cache lacks from `segment` (the segment
  // this cache belongs to), waits for any of them another caller is
  // building, and answers the first error among them.
  Status Prepare(segment::Segment& segment, std::span<const std::string> fields);
  // The entry of `field`, built or being built; null when never prepared.
  const FieldDocs* Find(std::string_view field) const;

  // Bytes held by the cached values.
  uint64_t Size() const { return size_.load(std::memory_order_relaxed); }

 private:
  mutable std::mutex m_;  // guards cache_
  // Entries are never removed, so pointers to them stay valid.
  std::unordered_map<std::string, std::unique_ptr<FieldDocs>, StringHash, std::equal_to<>> cache_;
  std::atomic<uint64_t> size_{0};
};

}  // namespace nimbo::tessel
