/*
 * Tests BatchCombiner, where a caller of Apply that arrives while another is applying waits, and
 * the waiting batches are then applied together as one batch in arrival order, split by an
 * operation limit. Recorder is the apply function: it logs each batch's IDs and how many callers
 * it serves, and holds the first application until Release. applyQueued starts callers one at a
 * time and waits on Waiting() before starting the next, so arrival order is fixed before anything
 * is released.
 */
#include "index/tessel/batch_combiner.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "document/field_list_document.h"

namespace nimbo::tessel::testing {
namespace {

index::Batch deletionOf(std::initializer_list<std::string_view> ids) {
  index::Batch batch;
  for (const auto id : ids) batch.Delete(id);
  return batch;
}

std::vector<std::string> idsOf(const index::Batch& batch) {
  std::vector<std::string> ids;
  // A delete holds a null document, so each ID is marked '-' for a delete and '+' for an update.
  for (const auto& [id, document] : batch.IndexOps()) ids.push_back(id + (document ? "+" : "-"));
  return ids;
}

// Records every batch applied; the first application waits until released,
// so that later callers queue behind it. Batches holding "bad" fail.
class Recorder {
 public:
  BatchCombiner::ApplyFn Fn() {
    // callers is how many Apply calls this one application serves.
    return [this](const index::Batch& batch, size_t callers) -> Result<AppliedBatch> {
      std::unique_lock lock(mu_);
      const bool first = applied_.empty();
      applied_.push_back({idsOf(batch), callers});
      // Only the first application waits, after its entry is logged, so the test can see it
      // started and queue the others behind it; the wait gives up the lock meanwhile.
      if (first) cv_.wait(lock, [&] { return released_; });
      if (batch.IndexOps().contains("bad")) return Fail("bad batch");
      return AppliedBatch{};
    };
  }
  void Release() {
    std::lock_guard lock(mu_);
    released_ = true;
    cv_.notify_all();
  }
  std::vector<std::pair<std::vector<std::string>, size_t>> Applied() {
    std::lock_guard lock(mu_);
    return applied_;
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  std::vector<std::pair<std::vector<std::string>, size_t>> applied_;
};

// Runs the first batch, then each of the others once every earlier one is
// queued, so that they queue in order; returns every caller's status.
std::vector<Status> applyQueued(BatchCombiner& combiner, Recorder& recorder, const std::vector<index::Batch>& batches) {
  std::vector<Status> results(batches.size());
  {
    std::vector<std::jthread> callers;
    const auto fn = recorder.Fn();
    for (size_t i = 0; i < batches.size(); ++i) {
      // i is captured by value because the loop moves on before the thread reads it.
      callers.emplace_back([&, i] {
        auto applied = combiner.Apply(batches[i], fn);
        results[i] = applied ? Status{} : Status(Fail(applied.error()));
      });
      // The first caller must already be inside the apply function, or a later one could become
      // the applier instead of queuing.
      if (i == 0) {
        while (recorder.Applied().empty()) std::this_thread::yield();
      } else {
        while (combiner.Waiting() < i) std::this_thread::yield();
      }
    }
    // Released only once every caller is queued; leaving the block joins all of them before the
    // results are read.
    recorder.Release();
  }
  return results;
}

TEST(BatchCombiner, LoneCallerAppliesAtOnce) {
  BatchCombiner combiner(100);
  Recorder recorder;
  recorder.Release();
  ASSERT_TRUE(combiner.Apply(deletionOf({"a"}), recorder.Fn()));
  ASSERT_TRUE(combiner.Apply(deletionOf({"b"}), recorder.Fn()));
  const auto applied = recorder.Applied();
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0].first, std::vector<std::string>{"a-"});
  // A lone call is applied on its own, serving a single caller.
  EXPECT_EQ(applied[1].second, 1u);
}

TEST(BatchCombiner, CallersQueuedBehindAnApplierBecomeOneBatchInArrivalOrder) {
  BatchCombiner combiner(100);
  Recorder recorder;
  std::vector<index::Batch> batches;
  batches.push_back(deletionOf({"first"}));
  batches.push_back(deletionOf({"x"}));
  index::Batch update;
  update.Update(std::make_shared<document::FieldListDocument>("x"));
  batches.push_back(std::move(update));  // a later operation on "x" wins
  batches.push_back(deletionOf({"y", "z"}));

  for (const auto& status : applyQueued(combiner, recorder, batches)) EXPECT_TRUE(status);
  const auto applied = recorder.Applied();
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[0].first, std::vector<std::string>{"first-"});
  // The three waiting batches become one: the update of x after its delete leaves "x+", and the
  // group serves 3 callers.
  EXPECT_EQ(applied[1].first, (std::vector<std::string>{"x+", "y-", "z-"}));
  EXPECT_EQ(applied[1].second, 3u);
  EXPECT_EQ(combiner.Waiting(), 0u);
}

TEST(BatchCombiner, GroupsStopAtTheOperationLimit) {
  BatchCombiner combiner(3);
  Recorder recorder;
  const std::vector<index::Batch> batches = {deletionOf({"first"}), deletionOf({"a", "b"}), deletionOf({"c"}),
                                             deletionOf({"d", "e"}), deletionOf({"f", "g", "h", "i"})};
  for (const auto& status : applyQueued(combiner, recorder, batches)) EXPECT_TRUE(status);
  const auto applied = recorder.Applied();
  // With a limit of 3, "a","b" and "c" fill one group; "d","e" start the next, and four more would
  // make 6 > 3, so "f".."i" go alone.
  ASSERT_EQ(applied.size(), 4u);
  EXPECT_EQ(applied[1].first, (std::vector<std::string>{"a-", "b-", "c-"}));
  EXPECT_EQ(applied[2].first, (std::vector<std::string>{"d-", "e-"}));
  // Bigger than a group on its own: applied alone.
  EXPECT_EQ(applied[3].first, (std::vector<std::string>{"f-", "g-", "h-", "i-"}));
}

TEST(BatchCombiner, AFailedGroupIsRetriedBatchByBatchSoOnlyTheBadOneFails) {
  BatchCombiner combiner(100);
  Recorder recorder;
  const std::vector<index::Batch> batches = {deletionOf({"first"}), deletionOf({"a"}), deletionOf({"bad"}),
                                             deletionOf({"b"})};
  const auto results = applyQueued(combiner, recorder, batches);
  EXPECT_TRUE(results[0]);
  EXPECT_TRUE(results[1]);
  // Only the caller whose batch holds "bad" gets the error; the others' batches succeed when
  // applied alone.
  ASSERT_FALSE(results[2]);
  EXPECT_EQ(results[2].error().message(), "bad batch");
  EXPECT_TRUE(results[3]);
  // The first, the failed group of three, then each of the three alone.
  EXPECT_EQ(recorder.Applied().size(), 5u);
}

}  // namespace
}  // namespace nimbo::tessel::testing
