#include "index/analysis_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <thread>
#include <type_traits>
#include <vector>

namespace nimbo::index {
namespace {

// Work runs on workers shared by every index: a callable that may throw is
// refused at compile time rather than ending the process at run time.
static_assert(!std::is_constructible_v<AnalysisQueue::Work, decltype([] {})>);
static_assert(std::is_constructible_v<AnalysisQueue::Work, decltype([]() noexcept {})>);

TEST(AnalysisQueueTest, RunsEveryItemWithAtMostNAtOnce) {
  constexpr int kWorkers = 3;
  AnalysisQueue queue(kWorkers);
  std::atomic<int> running{0}, peak{0}, done{0};
  std::vector<std::jthread> callers;
  for (int c = 0; c < 4; ++c) {
    callers.emplace_back([&] {
      for (int i = 0; i < 25; ++i) {
        EXPECT_TRUE(queue.Queue([&]() noexcept {
          const int now = ++running;
          int seen = peak.load();
          while (now > seen && !peak.compare_exchange_weak(seen, now)) {
          }
          std::this_thread::sleep_for(std::chrono::microseconds(200));
          --running;
          ++done;
        }));
      }
    });
  }
  callers.clear();  // join
  queue.Close();
  // Every item was taken, so each one finishes even after Close().
  while (done.load() < 100) std::this_thread::yield();
  EXPECT_LE(peak.load(), kWorkers);
}

TEST(AnalysisQueueTest, NWorkersRunNItemsInParallel) {
  constexpr int kWorkers = 3;
  AnalysisQueue queue(kWorkers);
  // Each item waits for all of them to start: only n parallel workers
  // can get past the latch.
  std::latch allStarted(kWorkers);
  std::atomic<int> finished{0};
  for (int i = 0; i < kWorkers; ++i) {
    ASSERT_TRUE(queue.Queue([&]() noexcept {
      allStarted.arrive_and_wait();
      ++finished;
    }));
  }
  while (finished.load() < kWorkers) std::this_thread::yield();
}

TEST(AnalysisQueueTest, QueueBlocksWhileEveryWorkerIsBusy) {
  AnalysisQueue queue(1);
  std::latch release(1);
  std::latch started(1);
  ASSERT_TRUE(queue.Queue([&]() noexcept {
    started.count_down();
    release.wait();
  }));
  started.wait();
  std::atomic<bool> handedOver{false};
  std::jthread caller([&] {
    queue.Queue([]() noexcept {});
    handedOver = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(handedOver.load());  // no buffer: the only worker is busy
  release.count_down();
  caller.join();
  EXPECT_TRUE(handedOver.load());
}

TEST(AnalysisQueueTest, CloseReleasesWaitingCallers) {
  AnalysisQueue queue(1);
  std::latch release(1);
  std::latch started(1);
  queue.Queue([&]() noexcept {
    started.count_down();
    release.wait();
  });
  started.wait();
  std::atomic<int> result{-1};
  bool ran = false;
  std::jthread caller([&] { result = queue.Queue([&]() noexcept { ran = true; }) ? 1 : 0; });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  queue.Close();
  caller.join();
  EXPECT_EQ(result.load(), 0);
  release.count_down();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(queue.Queue([]() noexcept {}));
}

}  // namespace
}  // namespace nimbo::index
