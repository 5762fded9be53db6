// Crash and fault injection: a child process runs random commits and is
// killed with SIGKILL at random moments, or has its file size capped so that
// writes fail mid-commit. After each run the file must open, pass the
// checker, and hold exactly the acknowledged commits (plus, at most, the one
// in flight when the child died).
//
// KARST_CRASH_ROUNDS sets the number of kills (default 25); a long run by
// hand: KARST_CRASH_ROUNDS=2000 karst_crash_test. Each test has a fixed
// seed for its commits and fault points; NIMBO_TEST_SEED replaces it (a
// failure prints the seed it ran with). Where a kill lands still depends on
// timing, so a replay repeats the workload, not every kill.

#include <fcntl.h>
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "karst_test_util.h"
#include "test_seed.h"

namespace nimbo::karst {
namespace {

using testing::Contents;
using testing::ScratchDir;

constexpr uint64_t kReady = ~uint64_t{0};

struct Op {
  enum Kind { kPut, kDelete, kDropNested } kind;
  std::string bucket;  // "b0", "b1" or "b2/n"
  std::string key;
  std::string value;
};

// The operations of commit `n`: a function of the seed, n and the contents
// before it, so parent and child plan the same commits.
std::vector<Op> Plan(uint64_t seed, uint64_t n, const Contents& model) {
  std::mt19937_64 rng(seed * 1000003 + n);
  auto pick = [&](uint64_t k) { return rng() % k; };
  static const char* kBuckets[] = {"b0", "b1", "b2/n"};
  std::vector<Op> ops;
  size_t count = 1 + pick(pick(4) == 0 ? 200 : 20);
  for (size_t i = 0; i < count; ++i) {
    std::string bucket = kBuckets[pick(3)];
    int kind = static_cast<int>(pick(100));
    if (kind < 2 && bucket == "b2/n") {
      ops.push_back({Op::kDropNested, bucket, "", ""});
      continue;
    }
    std::string key = fmt::format("key{:04}", pick(700));
    if (kind < 35) {
      auto it = model.find(bucket);
      if (it != model.end() && !it->second.empty()) {
        // Delete an existing key most of the time.
        auto k = it->second.begin();
        std::advance(k, pick(it->second.size()));
        key = k->first;
      }
      ops.push_back({Op::kDelete, bucket, key, ""});
      continue;
    }
    size_t size = pick(30) == 0 ? 1000 + pick(6000) : pick(100);
    ops.push_back({Op::kPut, bucket, key, std::string(size, static_cast<char>('a' + n % 26))});
  }
  return ops;
}

void ApplyToModel(const std::vector<Op>& ops, Contents* model) {
  for (const Op& op : ops) {
    if (op.kind == Op::kDropNested) {
      model->erase(op.bucket);
      continue;
    }
    if (op.bucket == "b2/n") (*model)["b2"];
    auto& b = (*model)[op.bucket];
    if (op.kind == Op::kPut) b[op.key] = op.value; else b.erase(op.key);
  }
}

Status ApplyToTx(const std::vector<Op>& ops, Tx& tx) {
  for (const Op& op : ops) {
    auto slash = op.bucket.find('/');
    auto top = tx.CreateBucketIfNotExists(op.bucket.substr(0, slash));
    if (!top) return Fail(top.error());
    if (op.kind == Op::kDropNested) {
      if ((*top)->Nested("n") != nullptr) NIMBO_RETURN_IF_ERROR((*top)->DeleteBucket("n"));
      continue;
    }
    Bucket* b = *top;
    if (slash != std::string::npos) {
      auto nested = b->CreateBucketIfNotExists(op.bucket.substr(slash + 1));
      if (!nested) return Fail(nested.error());
      b = *nested;
    }
    NIMBO_RETURN_IF_ERROR(op.kind == Op::kPut ? b->Put(op.key, op.value) : b->Delete(op.key));
  }
  return {};
}

void WriteAck(int fd, uint64_t value) {
  ssize_t n = ::write(fd, &value, sizeof value);
  if (n != sizeof value) _exit(4);
}

// How a child's writes fail.
struct Faults {
  uint64_t size_cap = 0;       // the file may not grow past this many bytes
  bool read_only_fd = false;   // now and then the store's descriptor loses write access
};

// The descriptor the store opened `path` with, found through /proc.
int StoreFd(const std::string& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    auto target = std::filesystem::read_symlink(entry.path(), ec);
    if (!ec && target == std::filesystem::canonical(path)) return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// Child: commits from `first` on, acknowledging each on `fd`. Under faults
// it checks that every failed commit left the last committed state, and
// stops by itself.
[[noreturn]] void RunChild(const std::string& path, uint64_t seed, uint64_t first, bool no_sync, Faults faults,
                           int fd) {
  if (faults.size_cap > 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{faults.size_cap, faults.size_cap};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  auto db = DB::Open(path, 0644, Options{.no_sync = no_sync, .page_size = 1024});
  if (!db) _exit(2);
  auto model = testing::Dump(**db);
  if (!model) _exit(2);
  int store_fd = -1, writable_fd = -1, read_only_fd = -1;
  if (faults.read_only_fd) {
    store_fd = StoreFd(path);
    writable_fd = ::dup(store_fd);  // keeps the file lock while store_fd is swapped
    read_only_fd = ::open(path.c_str(), O_RDONLY);
    if (store_fd < 0 || writable_fd < 0 || read_only_fd < 0) _exit(5);
  }
  WriteAck(fd, kReady);
  std::mt19937_64 rng(seed + first);
  int failures = 0;
  bool broken = false;
  for (uint64_t n = first; n - first < 1000;) {
    if (faults.read_only_fd && rng() % 8 == 0) {
      broken = !broken;
      ::dup2(broken ? read_only_fd : writable_fd, store_fd);
    }
    std::vector<Op> ops = Plan(seed, n, *model);
    auto done = (*db)->Update([&](Tx& tx) { return ApplyToTx(ops, tx); });
    if (!done) {
      auto now = testing::Dump(**db);
      if (!now || *now != *model) _exit(3);
      if (faults.size_cap > 0 && ++failures == 20) _exit(0);
      continue;  // the parent expects commits in order: retry this one
    }
    if (broken) _exit(6);  // a commit cannot succeed without writing
    ApplyToModel(ops, &*model);
    WriteAck(fd, n++);
  }
  _exit(0);
}

struct Outcome {
  uint64_t acks = 0;
  int status = 0;
};

Outcome RunRound(const std::string& path, uint64_t seed, uint64_t first, bool no_sync, Faults faults,
                 std::chrono::microseconds kill_after) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    RunChild(path, seed, first, no_sync, faults, fds[1]);
  }
  ::close(fds[1]);
  Outcome out;
  uint64_t value;
  bool ready = ::read(fds[0], &value, sizeof value) == sizeof value && value == kReady;
  EXPECT_TRUE(ready) << "the child could not open the store";
  if (ready && kill_after.count() > 0) {
    std::this_thread::sleep_for(kill_after);
    ::kill(pid, SIGKILL);
  }
  while (::read(fds[0], &value, sizeof value) == sizeof value) {
    EXPECT_EQ(value, first + out.acks) << "acknowledgements out of order";
    ++out.acks;
  }
  ::close(fds[0]);
  ::waitpid(pid, &out.status, 0);
  return out;
}

// Verifies the file after a round and advances the model past the commits
// that landed; returns the number of commits that landed.
uint64_t VerifyRound(const std::string& path, uint64_t seed, uint64_t first, uint64_t acks, Contents* model) {
  auto db = DB::Open(path, 0644);
  EXPECT_TRUE(db) << (db ? "" : db.error().message());
  if (!db) return 0;
  auto problems = testing::CheckDb(**db);
  EXPECT_TRUE(problems.empty()) << problems.front();
  auto contents = testing::Dump(**db);
  EXPECT_TRUE(contents);
  if (!contents) return 0;
  Contents expected = *model;
  for (uint64_t n = first; n < first + acks; ++n) ApplyToModel(Plan(seed, n, expected), &expected);
  if (*contents == expected) {
    *model = std::move(expected);
    return acks;
  }
  // The commit in flight may have landed before its acknowledgement.
  ApplyToModel(Plan(seed, first + acks, expected), &expected);
  EXPECT_EQ(*contents, expected) << "the file holds neither the acknowledged state nor the next one";
  *model = std::move(expected);
  return acks + 1;
}

int Rounds() {
  const char* env = std::getenv("KARST_CRASH_ROUNDS");
  return env != nullptr ? std::max(1, std::atoi(env)) : 25;
}

TEST(KarstCrash, KilledWritersLeaveTheLastAcknowledgedCommit) {
  ScratchDir dir;
  std::string path = dir.File("db");
  const nimbo::testing::TestSeed test_seed(1);
  const uint64_t seed = test_seed.value();
  std::mt19937_64 rng(seed);
  Contents model;
  uint64_t next = 0, landed_unacked = 0;
  int rounds = Rounds();
  for (int round = 0; round < rounds && !::testing::Test::HasFailure(); ++round) {
    bool no_sync = round % 2 == 0;
    // Mostly early kills, sometimes after many commits.
    auto kill_after = std::chrono::microseconds(200 + rng() % (round % 4 == 3 ? 200000 : 30000));
    Outcome out = RunRound(path, seed, next, no_sync, Faults{}, kill_after);
    ASSERT_TRUE(WIFSIGNALED(out.status)) << "the child stopped by itself: " << out.status;
    uint64_t landed = VerifyRound(path, seed, next, out.acks, &model);
    landed_unacked += landed - out.acks;
    next += landed;
  }
  EXPECT_GT(next, 0u) << "the workload made progress";
  std::fprintf(stderr, "%llu commits, %llu landed unacknowledged\n", (unsigned long long)next,
               (unsigned long long)landed_unacked);
  RecordProperty("commits", static_cast<int>(next));
  RecordProperty("landed_unacknowledged", static_cast<int>(landed_unacked));
}

TEST(KarstCrash, FailedGrowthRollsBackToTheLastCommit) {
  ScratchDir dir;
  std::string path = dir.File("db");
  const nimbo::testing::TestSeed test_seed(2);
  const uint64_t seed = test_seed.value();
  std::mt19937_64 rng(seed);
  Contents model;
  uint64_t next = 0;
  for (int round = 0; round < std::max(3, Rounds() / 5) && !::testing::Test::HasFailure(); ++round) {
    uint64_t size = std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
    // Room for a few commits, then every write past the cap fails.
    uint64_t cap = std::max<uint64_t>(size, 8192) + 1024 * (1 + rng() % 64);
    Outcome out = RunRound(path, seed, next, round % 2 == 0, Faults{.size_cap = cap}, std::chrono::microseconds(0));
    ASSERT_TRUE(WIFEXITED(out.status)) << out.status;
    ASSERT_EQ(WEXITSTATUS(out.status), 0) << "a failed commit changed the committed state";
    next += VerifyRound(path, seed, next, out.acks, &model);
  }
  EXPECT_GT(next, 0u);
}

}  // namespace
}  // namespace nimbo::karst

namespace nimbo::karst {
namespace {

TEST(KarstCrash, FailedPageWritesRollBackToTheLastCommit) {
  ScratchDir dir;
  std::string path = dir.File("db");
  const nimbo::testing::TestSeed test_seed(3);
  const uint64_t seed = test_seed.value();
  Contents model;
  uint64_t next = 0;
  for (int round = 0; round < 2 && !::testing::Test::HasFailure(); ++round) {
    Outcome out = RunRound(path, seed, next, true, Faults{.read_only_fd = true}, std::chrono::microseconds(0));
    ASSERT_TRUE(WIFEXITED(out.status)) << out.status;
    ASSERT_EQ(WEXITSTATUS(out.status), 0) << "a failed commit changed the committed state";
    next += VerifyRound(path, seed, next, out.acks, &model);
  }
  EXPECT_GT(next, 0u);
}

}  // namespace
}  // namespace nimbo::karst
