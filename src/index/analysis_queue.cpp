/*
 * Passes work from callers to worker threads through a single slot guarded by one mutex. Queue
 * fills the slot and waits on taken_. A worker empties the slot under the lock and runs the item
 * only after releasing it, so items run in parallel.
 */
#include "index/analysis_queue.h"

namespace nimbo::index {

AnalysisQueue::AnalysisQueue(int workers) {
  workers_.reserve(workers);
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { workerLoop(); });
}

AnalysisQueue::~AnalysisQueue() {
  Close();
  workers_.clear();  // joins
}

bool AnalysisQueue::Queue(Work work) {
  std::unique_lock lock(mutex_);
  taken_.wait(lock, [&] { return !hasPending_ || stopping_; });
  if (stopping_) return false;
  pending_ = std::move(work);
  hasPending_ = true;
  // The ticket is this item's position among all offers. takenCount_ only grows and the slot holds
  // one item at a time, so takenCount_ >= ticket proves this item was taken, even if the slot has
  // been refilled since.
  const uint64_t ticket = ++offeredCount_;
  offered_.notify_one();
  taken_.wait(lock, [&] { return takenCount_ >= ticket || stopping_; });
  return takenCount_ >= ticket;
}

void AnalysisQueue::Close() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  offered_.notify_all();
  taken_.notify_all();
}

void AnalysisQueue::workerLoop() {
  for (;;) {
    Work work;
    {
      std::unique_lock lock(mutex_);
      offered_.wait(lock, [&] { return hasPending_ || stopping_; });
      // Either may be taken when both are ready; stopping first keeps Close()
      // prompt.
      if (stopping_) return;
      work = std::move(pending_);
      hasPending_ = false;
      ++takenCount_;
      taken_.notify_all();
    }
    work();
  }
}

}  // namespace nimbo::index
