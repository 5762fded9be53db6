#pragma once
// A fixed pool of workers that run document analysis for every engine of
// the process. Queue() hands one item to a free worker and blocks until a
// worker takes it: there is no buffer, so callers are held back while every
// worker is busy, and at most `workers` items run at once. Safe for
// concurrent use.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace nimbo::index {

class AnalysisQueue {
 public:
  // A work item reports its own outcome to whoever waits for it. It runs on
  // a worker shared by every index, where an escaping exception would end
  // the process, so the type admits only callables that cannot throw:
  // analysis that can fail (out of memory among it) catches inside and
  // hands the failure to its waiter.
  using Work = std::move_only_function<void() noexcept>;

  // Starts `workers` worker threads.
  explicit AnalysisQueue(int workers);
  // Closes the queue and joins the workers after the items they hold.
  ~AnalysisQueue();
  AnalysisQueue(const AnalysisQueue&) = delete;
  AnalysisQueue& operator=(const AnalysisQueue&) = delete;

  // Returns once a worker has taken `work`. After Close() the item is
  // dropped and Queue() returns false; callers that wait for the item's
  // results must not wait then.
  bool Queue(Work work);
  // Tells the workers to stop; items not yet taken are not run and callers
  // blocked in Queue() return false.
  void Close();

 private:
  void workerLoop();

  std::mutex mutex_;
  std::condition_variable offered_;  // an item waits in the slot, or stop
  std::condition_variable taken_;    // the slot was emptied, or stop
  Work pending_;
  bool hasPending_ = false;
  // Items put into the slot and items taken from it, so that each caller
  // knows when its own item was taken even if the slot refilled since.
  uint64_t offeredCount_ = 0;
  uint64_t takenCount_ = 0;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

inline std::unique_ptr<AnalysisQueue> NewAnalysisQueue(int workers) {
  return std::make_unique<AnalysisQueue>(workers);
}

}  // namespace nimbo::index
