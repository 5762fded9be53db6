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

void AnalysisQueue::Queue(Work work) {
  std::unique_lock lock(mutex_);
  // One hand-off slot: wait for the previous item to be taken first.
  taken_.wait(lock, [&] { return !hasPending_ || stopping_; });
  if (stopping_) return;
  pending_ = std::move(work);
  hasPending_ = true;
  offered_.notify_one();
  taken_.wait(lock, [&] { return !hasPending_ || stopping_; });
  taken_.notify_all();  // let the next caller use the slot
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
      if (stopping_) return;
      work = std::move(pending_);
      hasPending_ = false;
      taken_.notify_all();
    }
    work();
  }
}

}  // namespace nimbo::index
