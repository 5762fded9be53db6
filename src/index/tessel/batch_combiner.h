#pragma once
// Gathers small batches that arrive together into one.
//
// Every batch becomes a segment, and a segment costs a fixed amount of work
// however few documents it holds: its dictionaries, its share of the next
// file, the merges that file goes through. Single-document batches from
// many clients at once would pay that per document. So the first caller
// applies its batch at once, callers that arrive meanwhile queue theirs,
// and when the applier is done, the first of them applies everything
// queued as one batch on behalf of all. A lone caller never waits, and the
// group grows with the load.
//
// Operations are merged in arrival order, so a later batch's operation on
// an ID replaces an earlier one's, as applying them one after the other
// would. A group that fails is applied again batch by batch, each by its own
// caller, so that one bad batch fails no other.
//
// Safe for concurrent use.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "index/engine_batch.h"
#include "index/tessel/batch_log.h"
#include "index/tessel/completion.h"
#include "util/error.h"

namespace nimbo::tessel {

// A batch handed to the introducer.
struct AppliedBatch {
  // Completes once the batch is on disk; null when nothing waits for that
  // or the batch was logged.
  std::shared_ptr<Completion> persisted;
  // Where the batch's log record ends: durable once the log is synced
  // that far.
  std::optional<BatchLog::Position> logged;
  // When the introducer was handed the batch.
  std::chrono::steady_clock::time_point introduced;
};

class BatchCombiner {
 public:
  // Applies `batch`, which stands for `callers` callers' batches.
  using ApplyFn = std::function<Result<AppliedBatch>(const index::Batch& batch, size_t callers)>;

  // A group holds at most this many operations; a batch that big on its own
  // is applied alone.
  explicit BatchCombiner(size_t maxGroupOps) : maxGroupOps_(maxGroupOps) {}

  // Applies `batch` through `apply`, alone or merged with the batches of
  // callers waiting at the same time, and returns what applying it did.
  // `apply` runs on one caller's thread at a time.
  Result<AppliedBatch> Apply(const index::Batch& batch, const ApplyFn& apply);

  // Callers queued behind the one applying.
  size_t Waiting() const;

 private:
  struct Waiter;

  // Takes the queued batches that fit beside the leader's `ops`
  // operations. REQUIRES: mu_ held, the leader no longer queued.
  std::vector<Waiter*> takeGroup(size_t ops);
  // Ends a leader's turn: hands `outcome` to its group and wakes the next
  // leader. REQUIRES: mu_ held.
  void finishTurn(const std::vector<Waiter*>& group, const Result<AppliedBatch>& outcome);

  const size_t maxGroupOps_;
  mutable std::mutex mu_;
  // Callers waiting; the first is woken to lead the next group.
  std::deque<Waiter*> queue_;
  bool applying_ = false;
};

}  // namespace nimbo::tessel
