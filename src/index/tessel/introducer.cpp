// The introducer: the one task that replaces the root snapshot. Batches,
// persists and merges queue their changes; each is applied in full, in
// arrival order, before the next.

#include "index/tessel/tessel.h"

namespace nimbo::tessel {

// The item goes on the queue only while the index is open, checked under the same lock the loop
// takes, so nothing is queued once close has begun.
Status Tessel::introduce(Introduction item, Completion& applied) {
  {
    std::lock_guard lock(introMu_);
    if (closeSource_.stop_requested()) return Fail("index closed");
    introQueue_.push_back(std::move(item));
  }
  introCv_.notify_one();
  // The close token and the "index closed" error are handed to the wait alongside the item's
  // completion.
  return applied.Wait(closeSource_.get_token(), Error("index closed"));
}

void Tessel::introducerLoop(std::stop_token stop) {
  while (true) {
    Introduction item;
    {
      std::unique_lock lock(introMu_);
      // After a stop, this wait still returns true while items remain queued, so the loop drains
      // the queue and exits only once it is empty.
      if (!introCv_.wait(lock, stop, [&] { return !introQueue_.empty(); })) return;
      item = std::move(introQueue_.front());
      introQueue_.pop_front();
    }
    shared().stats.Add(Stat::TotIntroduceLoop);
    // A failed batch has already completed its own `applied` with the error, so its status is
    // dropped here.
    std::visit(
        [this](auto& introduction) {
          using T = std::decay_t<decltype(*introduction)>;
          if constexpr (std::is_same_v<T, SegmentIntroduction>) {
            (void)introduceSegment(introduction);
          } else if constexpr (std::is_same_v<T, PersistIntroduction>) {
            introducePersist(*introduction);
          } else {
            introduceMerge(*introduction);
          }
        },
        item);
    // Runs after every item, since a persist lowers the root's memory and may let held batches go.
    releaseHeldBatches();
  }
}

bool Tessel::holdBack(const SegmentIntroduction& introduction) const {
  // Only batches that do not already wait for a persist are held; a pause of 0 turns holding off.
  // Example: with a pause of 64 MB and 80 MB in memory at the root, a batch is held.
  return !introduction.persisted && unsafeBatchPauseBytes_ > 0 && rootMemoryBytes_ > unsafeBatchPauseBytes_;
}

void Tessel::releaseHeldBatches() {
  // Held batches are released all together, only once the root's in-memory bytes are no more than
  // the pause.
  if (heldBatches_.empty() || rootMemoryBytes_ > unsafeBatchPauseBytes_) return;
  for (const auto& introduction : heldBatches_) introduction->applied.Complete();
  heldBatches_.clear();
}

std::shared_ptr<IndexSnapshot> Tessel::installRoot(std::vector<std::shared_ptr<const SegmentSnapshot>> segments,
                                                   std::shared_ptr<const InternalMap> internal,
                                                   std::string_view creator, const std::function<void()>& underLock,
                                                   bool logged) {
  // Counters are set before the swap; rootMemoryBytes_ set here is what holdBack then reads for
  // the batch being introduced.
  const InMemorySegments inMemory = updateRootCounters(segments);
  std::shared_ptr<IndexSnapshot> previous;
  std::shared_ptr<IndexSnapshot> installed;
  {
    std::unique_lock lock(rootLock_);
    // Runs under the root lock, so whatever it registers becomes visible in the same step as the
    // snapshot holding the batch.
    if (underLock) underLock();
    // The epoch only advances here, under the exclusive lock, which is what logIntroduction relies
    // on when it reads the next epoch.
    installed = IndexSnapshot::Make(shared_, std::move(segments), std::move(internal), nextSnapshotEpoch_++, creator);
    previous = std::move(root_);
    root_ = installed;
    shared().rootEpoch.store(installed->Epoch(), std::memory_order_release);
  }
  shared().stats.Set(Stat::CurRootEpoch, installed->Epoch());
  bool wake = true;
  {
    std::lock_guard lock(signalMu_);
    signalRootEpoch_ = installed->Epoch();
    // A logged batch needs the persister only when it sleeps without a
    // deadline for logged segments, or when they are due: otherwise waking
    // it for every acknowledgement costs a context switch each.
    wake = !logged || persisterWaitsUndated_ || inMemory.Due();
  }
  if (wake) persisterCv_.notify_all();
  // The previous root goes outside the lock: releasing it may release
  // segments.
  previous.reset();
  return installed;
}

InMemorySegments Tessel::updateRootCounters(const std::vector<std::shared_ptr<const SegmentSnapshot>>& segments) {
  const InMemorySegments inMemory = InMemorySegmentsOf(segments);
  rootMemoryBytes_ = inMemory.bytes;
  shared().stats.Set(Stat::TotItemsToPersist, inMemory.documents);
  shared().stats.Set(Stat::TotMemorySegmentsAtRoot, inMemory.count);
  shared().stats.Set(Stat::TotFileSegmentsAtRoot, segments.size() - inMemory.count);
  return inMemory;
}

Status Tessel::introduceSegment(const std::shared_ptr<SegmentIntroduction>& item) {
  SegmentIntroduction& introduction = *item;
  shared().stats.Add(Stat::TotIntroduceSegmentBeg);
  // The new root is built from the current one, not from the root the batch was prepared against.
  const auto root = rootSnapshot();

  std::vector<std::shared_ptr<const SegmentSnapshot>> segments;
  segments.reserve(root->Segments().size() + 1);
  for (const auto& segment : root->Segments()) {
    Roaring obsolete;
    if (auto it = introduction.obsoletes.find(segment->Id()); it != introduction.obsoletes.end()) {
      obsolete = std::move(it->second);
    } else {
      // A segment that arrived after the batch was prepared (a merge).
      auto numbers = segment->Segment().DocNumbers(introduction.ids);
      // On failure the batch is completed with the error and the root is left unchanged.
      if (!numbers) {
        Error error("error computing doc numbers: " + numbers.error().message());
        introduction.applied.Complete(Fail(error));
        return Fail(error);
      }
      obsolete = std::move(*numbers);
    }
    if (obsolete.isEmpty()) {
      // An untouched segment stays only while it still counts documents.
      if (segment->Count() > 0) segments.push_back(segment);
      continue;
    }
    auto deleted = std::make_shared<Roaring>(std::move(obsolete));
    // New deletions are combined with the segment's existing ones into a fresh bitmap; the shared
    // old bitmap is not modified.
    if (segment->Deleted()) *deleted |= *segment->Deleted();
    auto updated = std::make_shared<const SegmentSnapshot>(segment->Id(), segment->SharedSegment(), std::move(deleted),
                                                           segment->SharedCache(), segment->Creator());
    // A segment whose documents are all deleted leaves the snapshot.
    if (updated->Count() > 0) segments.push_back(std::move(updated));
  }
  if (introduction.data) {
    // The batch's own segment starts with no deletions and an empty document cache.
    segments.push_back(std::make_shared<const SegmentSnapshot>(introduction.id, introduction.data, nullptr,
                                                               std::make_shared<CachedDocs>(), "introduceSegment"));
    shared().stats.Add(Stat::TotIntroducedItems, introduction.data->Count());
    shared().stats.Add(Stat::TotIntroducedSegmentsBatch);
  }

  std::shared_ptr<const InternalMap> internal = root->SharedInternal();
  if (!introduction.internal.empty()) {
    // The map is copied before changes, so snapshots sharing the old map are unaffected.
    auto changed = std::make_shared<InternalMap>(*internal);
    for (auto& [key, value] : introduction.internal) {
      if (value) {
        (*changed)[key] = *value;
      } else {
        changed->erase(key);
      }
    }
    internal = std::move(changed);
  }
  // Logging comes first: it sets loggedAt, which the logged argument below reads, or on failure
  // sets `persisted`, which the lock callback then registers.
  if (!introduction.logRecord.empty()) logIntroduction(introduction);
  installRoot(
      std::move(segments), std::move(internal), "introduceSegment",
      [&] {
        if (introduction.persisted) rootPersisted_.push_back(introduction.persisted);
        if (introduction.persistedCallback) persistedCallbacks_.push_back(introduction.persistedCallback);
      },
      /*logged=*/introduction.loggedAt.has_value() && !introduction.persistedCallback);
  // The batch is visible either way; held back, it returns only once the
  // persister has caught up (releaseHeldBatches, after a later persist).
  if (holdBack(introduction)) {
    heldBatches_.push_back(item);
  } else {
    introduction.applied.Complete();
  }
  shared().stats.Add(Stat::TotIntroduceSegmentEnd);
  return {};
}

void Tessel::logIntroduction(SegmentIntroduction& introduction) {
  // The record carries the epoch of the root it is about to make; only this
  // task moves the epoch on, so it is still the next one when installed.
  uint64_t epoch = 0;
  {
    std::shared_lock lock(rootLock_);
    epoch = nextSnapshotEpoch_;
  }
  // The epoch read is the one the upcoming installRoot will assign.
  if (auto at = batchLog_->Append(epoch, introduction.logRecord); at) {
    introduction.loggedAt = *at;
  } else {
    reportAsyncError(Error("error appending to the batch log: " + at.error().message()));
    introduction.persisted = std::make_shared<Completion>();
  }
  // Swapping with an empty string releases the record's memory, which clear would keep.
  std::string().swap(introduction.logRecord);
}

void Tessel::introducePersist(PersistIntroduction& introduction) {
  shared().stats.Add(Stat::TotIntroducePersistBeg);
  const auto root = rootSnapshot();
  std::vector<std::shared_ptr<const SegmentSnapshot>> segments;
  segments.reserve(root->Segments().size());
  for (const auto& segment : root->Segments()) {
    // Segments not named in the persist are kept as they are.
    auto it = introduction.persisted.find(segment->Id());
    if (it == introduction.persisted.end()) {
      segments.push_back(segment);
      continue;
    }
    // The file-backed segment keeps the same ID, deletions and cache as the in-memory segment it
    // replaces.
    segments.push_back(std::make_shared<const SegmentSnapshot>(segment->Id(), std::move(it->second),
                                                               segment->SharedDeleted(), segment->SharedCache(),
                                                               "introducePersist"));
    // Erasing as entries are used leaves only IDs no longer present at the root; those are
    // discarded.
    introduction.persisted.erase(it);
    shared().stats.Add(Stat::TotPersistedItems, segment->Count());
    shared().stats.Add(Stat::TotPersistedSegments);
  }
  installRoot(std::move(segments), root->SharedInternal(), "introducePersist");
  introduction.applied.Complete();
  shared().stats.Add(Stat::TotIntroducePersistEnd);
}

void Tessel::introduceMerge(SegmentMerge& merge) {
  shared().stats.Add(Stat::TotIntroduceMergeBeg);
  const auto root = rootSnapshot();

  std::vector<std::shared_ptr<const SegmentSnapshot>> segments;
  segments.reserve(root->Segments().size() + 1);
  Roaring newDeleted;
  // Deletions since planning move to the documents' new numbers.
  auto carryOver = [&](uint64_t id, const Roaring& deletedSincePlanning) {
    // Example: mapping [0, kDropped, 1] with deletions {1, 2} adds only new number 1; numbers
    // beyond the mapping are skipped.
    const auto& mapping = merge.oldNewDocNums[id];
    for (const uint32_t old : deletedSincePlanning) {
      if (old < mapping.size() && mapping[old] != segment::kDropped) newDeleted.add(mapping[old]);
    }
  };
  for (const auto& segment : root->Segments()) {
    auto it = merge.old.find(segment->Id());
    if (it == merge.old.end()) {
      // Segments outside the merge stay only while they still have live documents.
      if (segment->LiveSize() > 0) segments.push_back(segment);
      continue;
    }
    const auto& planned = it->second;
    // A null planned segment had no live documents when planned, so nothing remains to carry over.
    if (planned && segment->Deleted()) {
      Roaring since = *segment->Deleted();
      // Only deletions made after planning are carried; the rest were already left out of the
      // merged segment.
      if (planned->Deleted()) since -= *planned->Deleted();
      carryOver(segment->Id(), since);
    }
    // What remains in merge.old afterwards are merged segments already gone from the root.
    merge.old.erase(it);
  }
  // Merged segments that left the root meanwhile: all their documents
  // were deleted, so every document that was live when planned goes.
  for (const auto& [id, planned] : merge.old) {
    if (planned) carryOver(id, planned->DocNumbersLive());
  }

  // Assumed skipped until the new segment is added.
  merge.skipped = true;
  // The merged segment goes in only if at least one of its documents is still live.
  if (merge.newSegment && merge.newSegment->Count() > newDeleted.cardinality()) {
    segments.push_back(std::make_shared<const SegmentSnapshot>(
        merge.id, merge.newSegment, std::make_shared<Roaring>(std::move(newDeleted)), std::make_shared<CachedDocs>(),
        "introduceMerge"));
    shared().stats.Add(Stat::TotIntroducedSegmentsMerge);
    merge.skipped = false;
  } else {
    shared().stats.Add(Stat::TotFileMergeIntroductionsObsoleted);
  }
  // The snapshot is stored before `applied` completes, so the sender can read it once the wait
  // returns.
  merge.snapshot = installRoot(std::move(segments), root->SharedInternal(), "introduceMerge");
  merge.applied.Complete();
  shared().stats.Add(Stat::TotIntroduceMergeEnd);
}

}  // namespace nimbo::tessel
