// The merger: plans merges of the root's file segments by the tiered
// policy, merges each planned group into one new file and hands it to the
// introducer; then waits for the persister to pass the planned epoch.

#include <sys/resource.h>
#include <unistd.h>

#include <fmt/format.h>

#include "index/tessel/tessel.h"

namespace nimbo::tessel {
namespace {

using Clock = std::chrono::steady_clock;

// Nice value given to the merger thread; higher means lower scheduling priority.
constexpr int kMergerNiceness = 10;

uint64_t nanosSince(Clock::time_point start) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

// A segment snapshot as the planner sees it.
class PlannedSegment final : public mergeplan::Segment {
 public:
  // Holding the shared pointer keeps the snapshot alive while the planner borrows this object, and
  // lets planMergeAtSnapshot map planned tasks back to snapshots.
  explicit PlannedSegment(std::shared_ptr<const SegmentSnapshot> segment) : segment_(std::move(segment)) {}
  uint64_t Id() const override { return segment_->Id(); }
  uint64_t FullSize() const override { return segment_->FullSize(); }
  uint64_t LiveSize() const override { return segment_->LiveSize(); }
  const std::shared_ptr<const SegmentSnapshot>& snapshot() const { return segment_; }

 private:
  std::shared_ptr<const SegmentSnapshot> segment_;
};

}  // namespace

// Completed by mergerLoop once a forced plan has run, or when it failed with "index closed";
// ForceMerge waits on it.
struct Tessel::ForceMergeRequest {
  std::stop_token cancel;
  mergeplan::MergePlanOptions options;
  Completion done;
};

// Inputs are split into those with live documents and those without. The live ones are merged into
// the file segmentFileName(newId), which is opened and handed to introduce together with the map
// from old to new document numbers. The file name is released from ineligibility on every failure
// path and when the introducer skips the merge.
Result<Tessel::MergeOutcome> Tessel::mergeSegments(uint64_t newId,
                                                   const std::vector<std::shared_ptr<const SegmentSnapshot>>& inputs,
                                                   std::stop_token cancel, bool inMemory) {
  auto& stats = shared().stats;
  auto merge = std::make_shared<SegmentMerge>();
  merge->id = newId;
  std::vector<std::shared_ptr<segment::Segment>> segments;
  std::vector<const Roaring*> drops;
  std::vector<uint64_t> ids;
  for (const auto& input : inputs) {
    // Inputs with no live documents are listed in `old` with a null snapshot and are not passed to
    // the plugin, so an all-empty task introduces no new segment.
    if (input->LiveSize() == 0) {
      if (!inMemory) stats.Add(Stat::TotFileMergeSegmentsEmpty);
      merge->old.emplace(input->Id(), nullptr);
      continue;
    }
    merge->old.emplace(input->Id(), input);
    // `segments`, `drops` and `ids` grow together, so index i in each refers to the same input.
    segments.push_back(input->SharedSegment());
    drops.push_back(input->Deleted());
    ids.push_back(input->Id());
  }

  MergeOutcome outcome;
  if (!segments.empty()) {
    outcome.fileName = segmentFileName(newId);
    // The new file is kept from clean-up while it is written and introduced.
    markIneligible(outcome.fileName);
    const std::string path = pathOf(outcome.fileName);
    stats.Add(inMemory ? Stat::TotMemMergePlinthBeg : Stat::TotFileMergePlinthBeg);
    const auto start = Clock::now();
    auto merged = segPlugin_->Merge(segments, drops, path, cancel, this);
    const uint64_t took = nanosSince(start);
    if (inMemory) {
      stats.Add(Stat::TotMemMergePlinthEnd);
      stats.Add(Stat::TotMemMergePlinthTime, took);
      stats.Max(Stat::MaxMemMergePlinthTime, took);
    } else {
      stats.Add(Stat::TotFileMergePlinthEnd);
      stats.Add(Stat::TotFileMergePlinthTime, took);
      stats.Max(Stat::MaxFileMergePlinthTime, took);
    }
    // A failed merge or open releases the file name again before failing.
    if (!merged) {
      unmarkIneligible({outcome.fileName});
      return Fail(merged.error());
    }
    auto opened = segPlugin_->Open(path);
    if (!opened) {
      unmarkIneligible({outcome.fileName});
      return Fail(opened.error());
    }
    // newDocNums from the plugin is in the order of `segments`, which matches `ids`, so each old
    // segment ID gets its own mapping.
    for (size_t i = 0; i < ids.size(); ++i) merge->oldNewDocNums.emplace(ids[i], std::move(merged->newDocNums[i]));
    merge->newSegment = std::move(*opened);
    if (inMemory) {
      stats.Add(Stat::TotPersistedItems, merge->newSegment->Count());
      stats.Add(Stat::TotPersistedSegments);
    } else {
      stats.Add(Stat::TotFileMergeSegments, segments.size());
    }
  }

  // Events and most counters are only for file merges; in-memory merges count as persists.
  if (!inMemory) fireEvent(EventKind::EventKindMergeTaskIntroductionStart, {});
  const auto introStart = Clock::now();
  // The time until introduce returns is recorded as introduction time; a failure releases the new
  // file name.
  if (auto applied = introduce(merge, merge->applied); !applied) {
    if (!outcome.fileName.empty()) unmarkIneligible({outcome.fileName});
    return Fail(applied.error());
  }
  if (!inMemory) {
    stats.Add(Stat::TotFileMergeIntroductions);
    const uint64_t waited = nanosSince(introStart);
    stats.Add(Stat::TotFileMergePlinthIntroductionTime, waited);
    stats.Max(Stat::MaxFileMergePlinthIntroductionTime, waited);
    stats.Add(Stat::TotFileMergeIntroductionsDone);
  } else {
    stats.Add(Stat::TotMemMergeSegments, inputs.size());
    stats.Add(Stat::TotMemMergeDone);
  }
  outcome.snapshot = std::move(merge->snapshot);
  outcome.skipped = merge->skipped;
  outcome.newSegment = std::move(merge->newSegment);
  // A skipped introduction means the new file is not used, so it is released for clean-up.
  if (outcome.skipped && !outcome.fileName.empty()) {
    if (!inMemory) stats.Add(Stat::TotFileMergeIntroductionsSkipped);
    unmarkIneligible({outcome.fileName});
  }
  return outcome;
}

// Plans over the snapshot's persisted segments only and runs the tasks one after another. It stops
// at the first failure, and only after the last task is every input file released.
Status Tessel::planMergeAtSnapshot(const std::shared_ptr<IndexSnapshot>& snapshot,
                                   const mergeplan::MergePlanOptions& options, std::stop_token cancel) {
  auto& stats = shared().stats;
  std::vector<PlannedSegment> planned;
  for (const auto& segment : snapshot->Segments()) {
    // In-memory segments are left out of planning.
    if (segment->Persisted()) planned.emplace_back(segment);
  }
  std::vector<const mergeplan::Segment*> views;
  views.reserve(planned.size());
  // Pointers are taken only after `planned` is complete, so no later reallocation can move what
  // they point to.
  for (const auto& segment : planned) views.push_back(&segment);

  stats.Add(Stat::TotFileMergePlan);
  auto plan = mergeplan::Plan(views, &options);
  if (!plan) {
    stats.Add(Stat::TotFileMergePlanErr);
    return Fail("merge planning err: " + plan.error().message());
  }
  // An empty optional means fewer than two persisted segments; this is not an error.
  if (!*plan) {
    stats.Add(Stat::TotFileMergePlanNone);
    return {};
  }
  stats.Add(Stat::TotFileMergePlanOk);
  stats.Add(Stat::TotFileMergePlanTasks, (*plan)->Tasks.size());

  // Inputs stay protected from clean-up until every task is introduced.
  std::vector<std::string> inputNames;
  Status result;
  for (const auto& task : (*plan)->Tasks) {
    if (task.Segments.empty()) {
      stats.Add(Stat::TotFileMergePlanTasksSegmentsEmpty);
      continue;
    }
    stats.Add(Stat::TotFileMergePlanTasksSegments, task.Segments.size());
    std::vector<std::shared_ptr<const SegmentSnapshot>> inputs;
    for (const auto* view : task.Segments) {
      // Each view passed to Plan is a PlannedSegment, so this cast is valid.
      const auto& segment = static_cast<const PlannedSegment*>(view)->snapshot();
      inputs.push_back(segment);
      // Only file-backed inputs have a name to protect from clean-up.
      if (const auto* persisted = dynamic_cast<const segment::PersistedSegment*>(&segment->Segment())) {
        inputNames.push_back(relativeName(persisted->Path()));
        markIneligible(inputNames.back());
      }
    }
    auto outcome = mergeSegments(nextSegmentId(), inputs, cancel, /*inMemory=*/false);
    if (!outcome) {
      stats.Add(Stat::TotFileMergePlanTasksErr);
      // "index closed" is passed on unprefixed because mergerLoop recognises it by its exact
      // message.
      result = outcome.error().message() == "index closed" ? Fail(outcome.error())
                                                           : Fail("merging failed: " + outcome.error().message());
      // Tasks after a failed one are not attempted.
      break;
    }
    stats.Add(Stat::TotFileMergePlanTasksDone);
    fireEvent(EventKind::EventKindMergeTaskIntroduction, {});
  }
  // Runs on success and on failure alike, so no input stays marked.
  unmarkIneligible(inputNames);
  return result;
}

// Each pass plans on the root snapshot, using the parsed default options when the root epoch has
// changed since the last plan, or a queued forced request. It then publishes the planned epoch to
// the persister and sleeps until a later epoch is persisted, a forced merge is queued, or the
// engine stops.
void Tessel::mergerLoop(std::stop_token stop) {
  // Merging is background work: batches waiting for their persist, and
  // searches, come first when the cores are busy. (Raising a thread's nice
  // value needs no privilege; failing to is harmless.)
  (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kMergerNiceness);
  // Options that fail to parse are reported once and the merger never runs.
  auto parsed = mergeplan::ParseMergePlanOptions(config_.mergePlanOptions);
  if (!parsed) {
    reportAsyncError(Error("mergePlannerOption json parsing err: " + parsed.error().message()));
    return;
  }
  auto& stats = shared().stats;
  // Its cancel token is default-constructed, so it is never cancellable; forced requests are told
  // apart by pointer.
  const auto defaultRequest = std::make_shared<ForceMergeRequest>();
  defaultRequest->options = *parsed;
  std::shared_ptr<ForceMergeRequest> request;
  uint64_t lastPlannedEpoch = 0;
  bool plannedOnce = false;

  while (true) {
    stats.Add(Stat::TotFileMergeLoopBeg);
    if (stop.stop_requested()) return;
    auto root = rootSnapshot();
    if (!root) return;
    iStats_.mergeSnapshotSize = root->Size();
    iStats_.mergeEpoch = root->Epoch();

    // Planning again on an unchanged epoch would only redo the same plan.
    if (!request && (!plannedOnce || root->Epoch() != lastPlannedEpoch)) request = defaultRequest;
    if (request) {
      const auto start = Clock::now();
      // The plan stops when the engine closes or the request is cancelled.
      std::stop_source cancel;
      // Stopping the engine or cancelling the request both stop the one token given to
      // planMergeAtSnapshot.
      std::stop_callback onClose(stop, [&cancel] { cancel.request_stop(); });
      std::optional<std::stop_callback<std::function<void()>>> onCancel;
      if (request->cancel.stop_possible()) {
        onCancel.emplace(request->cancel, [&cancel] { cancel.request_stop(); });
      }
      const bool forced = request != defaultRequest;
      const Status planned = planMergeAtSnapshot(root, request->options, cancel.get_token());
      if (!planned) {
        // The snapshot is released before waiting or retrying so it is not held across the sleep.
        iStats_.mergeEpoch = 0;
        root.reset();
        if (planned.error().message() == "index closed") {
          // A default plan ending with "index closed" ends the loop; a forced one completes its
          // waiter and the loop goes round again.
          if (!forced) return;
          request->done.Complete();
          request.reset();
          continue;
        }
        reportAsyncError(Error("merging err: " + planned.error().message()));
        stats.Add(Stat::TotFileMergeLoopErr);
        // Retried, but not in a tight loop against a failing disk.
        std::unique_lock lock(signalMu_);
        // The predicate is always false, so notifications do not cut the wait short; it ends after
        // one second or on stop. `request` is kept, so the same request is retried.
        mergerCv_.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; });
        continue;
      }
      if (forced) request->done.Complete();
      request.reset();
      // The epoch of the root that was just planned; waiting below is relative to it.
      lastPlannedEpoch = root->Epoch();
      plannedOnce = true;
      stats.Set(Stat::LastMergedEpoch, lastPlannedEpoch);
      fireEvent(EventKind::EventKindMergerProgress, Clock::now() - start);
    }
    root.reset();

    // Hand the persister a watch on the planned epoch, then wait until it
    // has persisted past it, or a forced merge arrives.
    {
      std::unique_lock lock(signalMu_);
      // The persister is woken so it sees the new watch epoch and sequence number.
      mergerWatchEpoch_ = lastPlannedEpoch;
      ++mergerWatchSeq_;
      persisterCv_.notify_all();
      // Also returns on stop, after which the check at the top of the loop exits.
      mergerCv_.wait(lock, stop,
                     [&] { return signalPersistedEpoch_ > lastPlannedEpoch || !forceMergeRequests_.empty(); });
      // At most one forced request is taken per pass; others wait for later passes.
      if (!forceMergeRequests_.empty()) {
        request = std::move(forceMergeRequests_.front());
        forceMergeRequests_.pop_front();
      }
    }
    stats.Add(Stat::TotFileMergeLoopEnd);
  }
}

// Queues one forced merge for mergerLoop and blocks until it completes or the index closes.
// Options default to SingleSegmentMergePlanOptions.
Status Tessel::ForceMerge(std::stop_token cancel, const mergeplan::MergePlanOptions* options) {
  auto& stats = shared().stats;
  if (config_.path.empty() || config_.readOnly) return Fail("force merge needs a writable index on disk");
  // Logged segments still in memory are merged too.
  NIMBO_RETURN_IF_ERROR(persistNow());
  auto request = std::make_shared<ForceMergeRequest>();
  request->cancel = cancel;
  {
    std::unique_lock lock(rootLock_);
    // A force merge counts as in progress while fewer have completed than started; the check and
    // the start count share rootLock_.
    if (stats.Get(Stat::TotFileMergeForceOpsCompleted) < stats.Get(Stat::TotFileMergeForceOpsStarted)) {
      return Fail("force merge already in progress");
    }
    if (options) NIMBO_RETURN_IF_ERROR(mergeplan::ValidateMergePlanOptions(*options));
    request->options = options ? *options : mergeplan::SingleSegmentMergePlanOptions();
    stats.Add(Stat::TotFileMergeForceOpsStarted);
  }
  {
    std::lock_guard lock(signalMu_);
    // Once the index is closing, nothing is queued and the call returns success.
    if (closeSource_.stop_requested()) return {};
    forceMergeRequests_.push_back(request);
  }
  mergerCv_.notify_all();
  // The completed count is raised only when Wait reports completion, not when closing ends the
  // wait.
  if (request->done.Wait(closeSource_.get_token(), Error("index closed"))) {
    stats.Add(Stat::TotFileMergeForceOpsCompleted);
  }
  return {};
}

}  // namespace nimbo::tessel
