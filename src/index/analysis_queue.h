#pragma once
// A fixed pool of workers that run document analysis for every engine of
// the process. Queue() hands one item to a free worker and blocks until a
// worker takes it: there is no buffer, so callers are held back while every
// worker is busy. Safe for concurrent use.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nimbo::index {

class AnalysisQueue {
 public:
  using Work = std::function<void()>;

  explicit AnalysisQueue(int workers);
  // Stops the workers after the items they hold.
  ~AnalysisQueue();
  AnalysisQueue(const AnalysisQueue&) = delete;
  AnalysisQueue& operator=(const AnalysisQueue&) = delete;

  void Queue(Work work);
  // Tells the workers to stop; items not yet taken are not run and
  // callers blocked in Queue() return.
  void Close();

 private:
  void workerLoop();

  std::mutex mutex_;
  std::condition_variable offered_;  // an item is waiting or stop was given
  std::condition_variable taken_;    // the waiting item was taken
  Work pending_;
  bool hasPending_ = false;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace nimbo::index
