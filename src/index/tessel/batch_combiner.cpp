#include "index/tessel/batch_combiner.h"

#include <condition_variable>
#include <exception>

namespace nimbo::tessel {
namespace {

size_t opsOf(const index::Batch& batch) { return batch.IndexOps().size() + batch.InternalOps().size(); }

// A leader's turn must end, or everyone queued behind it waits forever:
// nothing may escape from applying a group.
Result<AppliedBatch> applyCaught(const BatchCombiner::ApplyFn& apply, const index::Batch& batch,
                                 size_t callers) noexcept {
  try {
    return apply(batch, callers);
  } catch (const std::bad_alloc&) {
    return Fail("out of memory applying batch");
  } catch (const std::exception& e) {
    return Fail(std::string("error applying batch: ") + e.what());
  }
}

}  // namespace

struct BatchCombiner::Waiter {
  explicit Waiter(const index::Batch& batch) : batch(batch) {}

  const index::Batch& batch;
  std::condition_variable cv;
  bool lead = false;  // woken to lead the next group
  bool done = false;  // a leader applied this batch, or gave it back
  bool applyAlone = false;
  Result<AppliedBatch> outcome = Fail("");
};

Result<AppliedBatch> BatchCombiner::Apply(const index::Batch& batch, const ApplyFn& apply) {
  Waiter self(batch);
  std::unique_lock lock(mu_);
  if (applying_) {
    queue_.push_back(&self);
    self.cv.wait(lock, [&] { return self.lead || self.done; });
    if (self.done) {
      lock.unlock();
      return self.applyAlone ? applyCaught(apply, batch, 1) : std::move(self.outcome);
    }
    // Woken as the queue's first.
    queue_.pop_front();
  }
  applying_ = true;
  const std::vector<Waiter*> group = takeGroup(opsOf(batch));
  lock.unlock();

  Result<AppliedBatch> outcome = Fail("");
  if (group.empty()) {
    outcome = applyCaught(apply, batch, 1);
  } else {
    try {
      index::Batch merged;
      merged.Merge(batch);
      for (const Waiter* waiter : group) merged.Merge(waiter->batch);
      outcome = applyCaught(apply, merged, group.size() + 1);
    } catch (const std::bad_alloc&) {
      outcome = Fail("out of memory applying batch");
    }
  }

  lock.lock();
  finishTurn(group, outcome);
  lock.unlock();
  if (!outcome && !group.empty()) return applyCaught(apply, batch, 1);
  return outcome;
}

size_t BatchCombiner::Waiting() const {
  std::lock_guard lock(mu_);
  return queue_.size();
}

std::vector<BatchCombiner::Waiter*> BatchCombiner::takeGroup(size_t ops) {
  std::vector<Waiter*> group;
  while (!queue_.empty()) {
    const size_t more = opsOf(queue_.front()->batch);
    if (ops + more > maxGroupOps_) break;
    ops += more;
    group.push_back(queue_.front());
    queue_.pop_front();
  }
  return group;
}

void BatchCombiner::finishTurn(const std::vector<Waiter*>& group, const Result<AppliedBatch>& outcome) {
  // Notified under the lock: a waiter that sees `done` returns at once and
  // its Waiter goes with it.
  for (Waiter* waiter : group) {
    waiter->done = true;
    if (outcome) {
      waiter->outcome = outcome;
    } else {
      waiter->applyAlone = true;
    }
    waiter->cv.notify_one();
  }
  if (queue_.empty()) {
    applying_ = false;
  } else {
    queue_.front()->lead = true;
    queue_.front()->cv.notify_one();
  }
}

}  // namespace nimbo::tessel
