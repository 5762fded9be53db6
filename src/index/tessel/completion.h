#pragma once
// A one-shot hand-over between two tasks: one completes it with a status,
// the other waits for that status, or gives up when its stop token fires.
//
// Safe for concurrent use.

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

#include "util/error.h"

namespace nimbo::tessel {

class Completion {
 public:
  // Only the first call counts.
  void Complete(Status status = {}) {
    {
      std::lock_guard lock(mu_);
      if (status_) return;
      status_ = std::move(status);
    }
    cv_.notify_all();
  }

  // The status, or `onStop` when `stop` fires first.
  Status Wait(std::stop_token stop, const Error& onStop) {
    std::unique_lock lock(mu_);
    if (!cv_.wait(lock, stop, [&] { return status_.has_value(); })) return Fail(onStop);
    return *status_;
  }
  Status Wait() {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return status_.has_value(); });
    return *status_;
  }
  bool Done() const {
    std::lock_guard lock(mu_);
    return status_.has_value();
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable_any cv_;
  std::optional<Status> status_;
};

}  // namespace nimbo::tessel
