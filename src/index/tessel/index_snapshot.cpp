/*
 * Builds a snapshot by giving each segment its first global number from the running sum of full
 * sizes, and totals memory from segment sizes plus the internal key and value bytes.
 * SegmentAndLocal maps a global number back by binary search over those offsets. Recycled term
 * readers are kept per field, under their own mutex, only while the snapshot's epoch is the
 * engine's root epoch. When a snapshot that is not the root is destroyed, it reports its epoch as
 * released.
 */
#include "index/tessel/index_snapshot.h"

#include <algorithm>

namespace nimbo::tessel {

std::shared_ptr<IndexSnapshot> IndexSnapshot::Make(std::shared_ptr<EngineShared> shared,
                                                   std::vector<std::shared_ptr<const SegmentSnapshot>> segments,
                                                   std::shared_ptr<const InternalMap> internal, uint64_t epoch,
                                                   std::string_view creator) {
  std::shared_ptr<IndexSnapshot> snapshot(new IndexSnapshot());
  snapshot->shared_ = std::move(shared);
  snapshot->segments_ = std::move(segments);
  // A null map becomes an empty one, so Internal() can always dereference.
  snapshot->internal_ = internal ? std::move(internal) : std::make_shared<const InternalMap>();
  snapshot->epoch_ = epoch;
  snapshot->creator_ = creator;
  snapshot->offsets_.reserve(snapshot->segments_.size());
  uint64_t offset = 0;
  for (const auto& segment : snapshot->segments_) {
    snapshot->offsets_.push_back(offset);
    // Offsets use FullSize, while the memory total uses Size. Full sizes 5 and 3 give offsets 0
    // and 5.
    offset += segment->FullSize();
    snapshot->size_ += segment->Size();
  }
  for (const auto& [key, value] : *snapshot->internal_) snapshot->size_ += key.size() + value.size();
  return snapshot;
}

IndexSnapshot::~IndexSnapshot() {
  // Recycled readers point into the segments: they go first.
  fieldTFRs_.clear();
  // The snapshot that is still the root at release reports nothing; any other reports its epoch.
  if (shared_ && epoch_ != shared_->rootEpoch.load(std::memory_order_acquire)) shared_->SnapshotReleased(epoch_);
}

uint64_t IndexSnapshot::DocCount() const {
  uint64_t count = 0;
  for (const auto& segment : segments_) count += segment->Count();
  return count;
}

std::pair<size_t, uint64_t> IndexSnapshot::SegmentAndLocal(uint64_t global) const {
  // The segment is the one before the first offset above `global`. With offsets 0, 5, 8, global 6
  // gives index 1 and local 1. With offsets 0, 5, 5, global 5 picks index 2, skipping the empty
  // segment.
  const auto after = std::upper_bound(offsets_.begin(), offsets_.end(), global);
  const size_t index = static_cast<size_t>(after - offsets_.begin()) - 1;
  return {index, global - offsets_[index]};
}

std::optional<RecycledTermReader> IndexSnapshot::TakeRecycledTermReader(std::string_view field) {
  std::lock_guard lock(m2_);
  const auto it = fieldTFRs_.find(field);
  // Last in, first out: the reader handed back most recently is taken first.
  if (it == fieldTFRs_.end() || it->second.empty()) return std::nullopt;
  auto reader = std::move(it->second.back());
  it->second.pop_back();
  return reader;
}

void IndexSnapshot::RecycleTermReader(std::string_view field, RecycledTermReader reader) {
  // Readers handed back to a snapshot of no engine, or to one that is no longer the root, are
  // dropped.
  if (shared_ == nullptr || epoch_ != shared_->rootEpoch.load(std::memory_order_acquire)) return;
  std::lock_guard lock(m2_);
  auto it = fieldTFRs_.find(field);
  // The owned key string is built only for the first reader of each field.
  if (it == fieldTFRs_.end()) it = fieldTFRs_.emplace(std::string(field), std::vector<RecycledTermReader>()).first;
  it->second.push_back(std::move(reader));
}

}  // namespace nimbo::tessel
