// Opening: the logged batches that the persisted snapshot lacks are applied
// again, in their order, before anything else runs.

#include <fmt/format.h>

#include "index/tessel/logged_batch.h"
#include "index/tessel/segment_plugins.h"
#include "index/tessel/tessel.h"
#include "util/log.h"

namespace nimbo::tessel {

Status Tessel::replayBatchLog(uint64_t persisted) {
  NIMBO_ASSIGN_OR_RETURN(const BatchLog::Contents contents, BatchLog::Read(config_.path));
  {
    // Replayed batches make new epochs, which must stay above those of
    // every record: should the process stop again before a persist, the
    // next opening replays the old records by their old epochs.
    std::unique_lock lock(rootLock_);
    nextSnapshotEpoch_ = std::max(nextSnapshotEpoch_, contents.maxEpoch + 1);
  }
  uint64_t replayed = 0;
  for (const auto& file : contents.files) {
    segment::SegmentPlugin* plugin = nullptr;
    for (const auto& record : file.records) {
      if (record.epoch <= persisted) continue;
      const auto damaged = [&](const Error& error) {
        return Fail(fmt::format("batch log {}/{:012x}.log, record of epoch {}: {}", config_.path, file.sequence,
                                record.epoch, error.message()));
      };
      auto batch = DecodeLoggedBatch(record.payload);
      if (!batch) return damaged(batch.error());
      auto introduction = std::make_shared<SegmentIntroduction>();
      introduction->id = nextSegmentId();
      introduction->ids = std::move(batch->ids);
      introduction->internal = std::move(batch->internal);
      if (!batch->segment.empty()) {
        if (plugin == nullptr) {
          auto found = SegmentPluginFor(file.segmentType, file.segmentVersion);
          if (!found) return damaged(found.error());
          plugin = *found;
        }
        auto loaded = plugin->Load(std::span(reinterpret_cast<const uint8_t*>(batch->segment.data()),
                                             batch->segment.size()));
        if (!loaded) return damaged(loaded.error());
        introduction->data = std::move(*loaded);
      }
      // Nothing else runs yet: the introduction is applied here, its
      // obsolete documents found against the root as it now stands.
      if (auto applied = introduceSegment(introduction); !applied) return damaged(applied.error());
      ++replayed;
    }
  }
  if (replayed > 0) Logf("index {}: replayed {} logged batches", config_.path, replayed);
  if (config_.readOnly) return {};
  NIMBO_ASSIGN_OR_RETURN(batchLog_, BatchLog::Open(config_.path, contents, rootSnapshot()->Epoch(),
                                                   segPlugin_->Type(), segPlugin_->Version()));
  return {};
}

}  // namespace nimbo::tessel
