// Batches: analysis on the shared workers, the new segment, the documents
// it makes obsolete, and the hand-over to the introducer.

#include <condition_variable>
#include <mutex>
#include <span>

#include "index/tessel/identified_document.h"
#include "index/tessel/logged_batch.h"
#include "index/tessel/tessel.h"

namespace nimbo::tessel {
namespace {

using Clock = std::chrono::steady_clock;

// Documents are handed to the analysis workers in runs of this many: each
// hand-over is a rendezvous with a worker, which costs more than analysing
// a short document.
constexpr size_t kDocumentsPerWorkItem = 32;

// Batches of at most this many operations are merged with others that
// arrive at the same time (see BatchCombiner); bigger ones are worth their
// own segment.
constexpr size_t kCombinedBatchOpsAtMost = 64;

// Analysed documents in the order their analyses finished.
class AnalysisResults {
 public:
  // Both notify under the lock: the waiter destroys this object as soon
  // as it sees the last item.
  void Add(std::span<const std::shared_ptr<const IdentifiedDocument>> documents) {
    std::lock_guard lock(mu_);
    done_.insert(done_.end(), documents.begin(), documents.end());
    ++items_;
    cv_.notify_one();
  }
  void AddFailure(std::string message) {
    std::lock_guard lock(mu_);
    if (failure_.empty()) failure_ = std::move(message);
    ++items_;
    cv_.notify_one();
  }
  // Waits for `count` work items.
  Result<std::vector<std::shared_ptr<const IdentifiedDocument>>> Wait(size_t count) {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return items_ >= count; });
    if (!failure_.empty()) return Fail(failure_);
    return std::move(done_);
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<std::shared_ptr<const IdentifiedDocument>> done_;
  size_t items_ = 0;
  std::string failure_;
};

// Analyses every document of `run`. Runs on the caller or on a worker
// shared by every index, where nothing may escape: failures (out of memory
// among them) become the error.
Status analyzeRun(std::span<const std::shared_ptr<const IdentifiedDocument>> run) noexcept {
  try {
    for (const auto& document : run) document->Analyze();
    return {};
  } catch (const std::bad_alloc&) {
    return Fail("out of memory analysing document");
  } catch (const std::exception& e) {
    return Fail(std::string("error analysing document: ") + e.what());
  }
}

// `batch` with its documents identified and analysed on the calling thread.
Result<index::Batch> analyzedHere(const index::Batch& batch) {
  index::Batch analyzed;
  std::vector<std::shared_ptr<const IdentifiedDocument>> documents;
  for (const auto& [id, document] : batch.IndexOps()) {
    if (!document) {
      analyzed.Delete(id);
    } else if (auto identified = std::dynamic_pointer_cast<const IdentifiedDocument>(document)) {
      analyzed.Update(std::move(identified));
    } else {
      documents.push_back(std::make_shared<const IdentifiedDocument>(document));
    }
  }
  NIMBO_RETURN_IF_ERROR(analyzeRun(documents));
  for (auto& document : documents) analyzed.Update(std::move(document));
  for (const auto& [key, value] : batch.InternalOps()) {
    if (value) {
      analyzed.SetInternal(key, *value);
    } else {
      analyzed.DeleteInternal(key);
    }
  }
  return analyzed;
}

int64_t nanosSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

}  // namespace

std::shared_ptr<analysed::Document> Tessel::Analyze(std::shared_ptr<const analysed::Document> document) const {
  auto identified = std::make_shared<IdentifiedDocument>(std::move(document));
  identified->Analyze();
  return identified;
}

Status Tessel::Update(std::shared_ptr<const analysed::Document> document) {
  index::Batch batch;
  batch.Update(std::move(document));
  return Batch(batch);
}

Status Tessel::Delete(std::string_view id) {
  index::Batch batch;
  batch.Delete(id);
  return Batch(batch);
}

Status Tessel::SetInternal(std::string_view key, std::string_view value) {
  index::Batch batch;
  batch.SetInternal(key, std::string(value));
  return Batch(batch);
}

Status Tessel::DeleteInternal(std::string_view key) {
  index::Batch batch;
  batch.DeleteInternal(key);
  return Batch(batch);
}

Status Tessel::Batch(index::Batch& batch) {
  if (!opened_ || closed_) return Fail("index closed");
  // A read-only engine has no persister: a batch waiting for one would
  // never return.
  if (config_.readOnly) return Fail("index is read only");

  // Small batches are merged with those that arrive beside them, and
  // made durable through the batch log when batches wait for disk; bigger
  // ones are worth their own segment file. A batch with its own callback
  // is neither: the introduction carries one callback, called on persist.
  const bool small = !batch.PersistedCallback() &&
                     batch.IndexOps().size() + batch.InternalOps().size() <= kCombinedBatchOpsAtMost;
  const bool logged = small && !unsafeBatch_ && batchLog_ != nullptr;
  const auto apply = [this, logged](const index::Batch& one, size_t callers) -> Result<AppliedBatch> {
    NIMBO_ASSIGN_OR_RETURN(AppliedBatch applied, applyBatch(one, callers, logged));
    // The group's turn lasts until its record is on disk: the batches that
    // arrive meanwhile make the next group, so groups grow to match the
    // sync's latency instead of one segment per few documents.
    if (applied.logged) NIMBO_RETURN_IF_ERROR(batchLog_->Sync(*applied.logged));
    return applied;
  };
  // A small batch is analysed here, before it joins a group: the group's
  // leader builds every member's segment on its own thread, and analysis
  // left to it would run one document after another while the other
  // callers' threads sit waiting.
  Result<AppliedBatch> outcome = Fail("");
  if (small) {
    const auto analysisStart = Clock::now();
    NIMBO_ASSIGN_OR_RETURN(const index::Batch analyzed, analyzedHere(batch));
    shared().stats.Add(Stat::TotAnalysisTime, nanosSince(analysisStart));
    outcome = combiner_.Apply(analyzed, apply);
  } else {
    outcome = apply(batch, 1);
  }
  // A logged batch is on disk once applied: its group's turn synced it.
  NIMBO_ASSIGN_OR_RETURN(const AppliedBatch applied, std::move(outcome));
  if (applied.persisted) {
    NIMBO_RETURN_IF_ERROR(applied.persisted->Wait(closeSource_.get_token(), Error("index closed")));
  }
  const auto took = static_cast<uint64_t>(nanosSince(applied.introduced));
  shared().stats.Add(Stat::TotBatchIntroTime, took);
  shared().stats.Max(Stat::MaxBatchIntroTime, took);
  return {};
}

Result<AppliedBatch> Tessel::applyBatch(const index::Batch& batch, size_t callers, bool logged) {
  const auto start = Clock::now();

  auto introduction = std::make_shared<SegmentIntroduction>();
  // Identified documents come analysed (see analyzedHere); the others are
  // analysed below.
  std::vector<std::shared_ptr<const IdentifiedDocument>> documents;
  std::vector<std::shared_ptr<const IdentifiedDocument>> unanalyzed;
  uint64_t plainTextBytes = 0;
  uint64_t deletes = 0;
  introduction->ids.reserve(batch.IndexOps().size());
  for (const auto& [id, document] : batch.IndexOps()) {
    introduction->ids.push_back(id);
    if (!document) {
      ++deletes;
      continue;
    }
    if (auto identified = std::dynamic_pointer_cast<const IdentifiedDocument>(document)) {
      documents.push_back(std::move(identified));
    } else {
      unanalyzed.push_back(std::make_shared<const IdentifiedDocument>(document));
    }
    plainTextBytes += document->NumPlainTextBytes();
  }
  const uint64_t updates = documents.size() + unanalyzed.size();

  // Analysis on the shared workers. The order in which analyses finish
  // numbers the documents in the new segment, after those that came
  // analysed.
  if (unanalyzed.size() > 0 && unanalyzed.size() <= kDocumentsPerWorkItem) {
    // One work item's worth is analysed here: handing it to a worker and
    // waiting for it back would only add two thread hand-overs.
    NIMBO_RETURN_IF_ERROR(analyzeRun(unanalyzed));
    documents.insert(documents.end(), unanalyzed.begin(), unanalyzed.end());
    shared().stats.Add(Stat::TotAnalysisTime, nanosSince(start));
  } else if (!unanalyzed.empty()) {
    AnalysisResults results;
    size_t queued = 0;
    bool closed = false;
    for (size_t at = 0; at < unanalyzed.size(); at += kDocumentsPerWorkItem) {
      const std::span<const std::shared_ptr<const IdentifiedDocument>> run(
          unanalyzed.data() + at, std::min(kDocumentsPerWorkItem, unanalyzed.size() - at));
      const bool taken = analysisQueue_.Queue([&results, run]() noexcept {
        if (auto analysed = analyzeRun(run); analysed) {
          results.Add(run);
        } else {
          results.AddFailure(analysed.error().message());
        }
      });
      if (!taken) {
        closed = true;
        break;
      }
      ++queued;
    }
    auto analysed = results.Wait(queued);
    if (closed) return Fail("analysis queue closed");
    if (!analysed) return Fail(analysed.error());
    documents.insert(documents.end(), analysed->begin(), analysed->end());
    shared().stats.Add(Stat::TotAnalysisTime, nanosSince(start));
  }
  unanalyzed.clear();
  uint64_t analysedBytes = 0;
  for (const auto& document : documents) analysedBytes += document->Size();
  iStats_.analysisBytesAdded += analysedBytes;

  fireEvent(EventKind::EventKindBatchIntroductionStart, {});
  const auto indexStart = Clock::now();

  uint64_t bufferBytes = 0;
  if (updates > 0) {
    std::vector<const analysed::Document*> pointers;
    pointers.reserve(documents.size());
    for (const auto& document : documents) pointers.push_back(document.get());
    auto built = segPlugin_->New(pointers);
    if (!built) {
      iStats_.analysisBytesRemoved += analysedBytes;
      fireEvent(EventKind::EventKindBatchIntroduction, Clock::now() - start);
      return Fail(built.error());
    }
    introduction->data = std::move(built->segment);
    bufferBytes = built->bytes;
    iStats_.newSegBufBytesAdded += bufferBytes;
  } else {
    shared().stats.Add(Stat::TotBatchesEmpty);
  }
  // The documents are in the segment now; their analysis results go.
  documents.clear();

  for (const auto& [key, value] : batch.InternalOps()) introduction->internal.emplace_back(key, value);
  introduction->persistedCallback = batch.PersistedCallback();
  if (logged) {
    const auto* segment = dynamic_cast<const segment::UnpersistedSegment*>(introduction->data.get());
    // Every new segment is one; anything else waits for the persister.
    if (segment != nullptr || !introduction->data) {
      introduction->logRecord = EncodeLoggedBatch(introduction->ids, introduction->internal, segment);
    }
  }

  Result<AppliedBatch> result = prepareAndIntroduce(introduction);
  if (!result) {
    introduction->data.reset();
    shared().stats.Add(Stat::TotOnErrors);
  } else {
    shared().stats.Add(Stat::TotUpdates, updates);
    shared().stats.Add(Stat::TotDeletes, deletes);
    shared().stats.Add(Stat::TotBatches, callers);
    shared().stats.Add(Stat::TotIndexedPlainTextBytes, plainTextBytes);
  }
  iStats_.newSegBufBytesRemoved += bufferBytes;
  shared().stats.Add(Stat::TotIndexTime, nanosSince(indexStart));
  iStats_.analysisBytesRemoved += analysedBytes;
  fireEvent(EventKind::EventKindBatchIntroduction, Clock::now() - start);
  return result;
}

Result<AppliedBatch> Tessel::prepareAndIntroduce(std::shared_ptr<SegmentIntroduction> introduction) {
  introduction->id = nextSegmentId();
  if (!unsafeBatch_ && introduction->logRecord.empty()) introduction->persisted = std::make_shared<Completion>();

  // Obsolete copies are found here, on the batch's own task, so that the
  // introducer only merges bitmaps.
  const auto root = rootSnapshot();
  if (!root) return Fail("index closed");
  for (const auto& segment : root->Segments()) {
    NIMBO_ASSIGN_OR_RETURN(Roaring numbers, segment->Segment().DocNumbers(introduction->ids));
    introduction->obsoletes.emplace(segment->Id(), std::move(numbers));
  }

  const auto introduced = Clock::now();
  NIMBO_RETURN_IF_ERROR(introduce(introduction, introduction->applied));
  // Read once applied: the introducer decides between log and persister.
  return AppliedBatch{introduction->persisted, introduction->loggedAt, introduced};
}

}  // namespace nimbo::tessel
