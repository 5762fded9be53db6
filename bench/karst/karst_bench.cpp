// Speed of the B+tree file store: point reads and scans through the mapping
// on a one-million-key file, and single-key commits with and without flushes.
//
//   karst_bench --benchmark_min_time=0.5
// KARST_BENCH_DIR chooses where the files go (default: the temp directory).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/core.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "karst/db.h"

namespace nimbo::karst {
namespace {

constexpr int kKeys = 1'000'000;

// The keys are spread by multiplying by 7919 and reducing modulo the second constant. For i below
// a million the product never reaches the modulus, so the keys are distinct, ten digits wide and
// rising with i. Example: i=2 gives 15838, which becomes "key0000015838".
std::string Key(uint64_t i) { return fmt::format("key{:010}", i * 7919 % 10'000'000'019ull); }

// Each process gets its own directory, named after its pid, so runs started at the same time do
// not share files; missing parent directories are created too.
std::filesystem::path BenchDir() {
  const char* env = std::getenv("KARST_BENCH_DIR");
  auto dir = (env != nullptr ? std::filesystem::path(env) : std::filesystem::temp_directory_path()) /
             fmt::format("karst-bench-{}", ::getpid());
  std::filesystem::create_directories(dir);
  return dir;
}

// The one-million-key file, built once per run: 16 to 64-byte values.
struct Fixture {
  std::filesystem::path dir = BenchDir();
  std::unique_ptr<DB> db;
  std::vector<std::string> keys;

  Fixture() {
    // The load skips flushes, since only the read benchmarks use this file and load speed is not
    // measured.
    auto opened = DB::Open((dir / "million.karst").string(), 0644, Options{.no_sync = true});
    if (!opened) std::abort();
    db = std::move(*opened);
    keys.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) keys.push_back(Key(i));
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    // Ten write transactions of 100,000 keys each, with keys added in sorted order; the bucket is
    // created by the first transaction and reused by the rest.
    for (int start = 0; start < kKeys; start += 100'000) {
      auto done = db->Update([&](Tx& tx) -> Status {
        auto b = tx.CreateBucketIfNotExists("bench");
        if (!b) return Fail(b.error());
        for (int i = start; i < start + 100'000; ++i) {
          // Values are 16 + i % 49 bytes long, so from 16 to 64; for example, i=50 gives 17.
          NIMBO_RETURN_IF_ERROR((*b)->Put(sorted[i], std::string(16 + i % 49, 'v')));
        }
        return {};
      });
      if (!done) std::abort();
    }
    // The fixed seed makes the read order random but the same from run to run.
    std::shuffle(keys.begin(), keys.end(), std::mt19937_64(1));
  }
  ~Fixture() {
    // The database is closed before its directory is deleted.
    db.reset();
    std::filesystem::remove_all(dir);
  }
};

// A function-local static: the first read benchmark to call it builds the file before its timed
// loop, and the benchmarks after it reuse that file. It is destroyed at exit, which removes the
// files.
Fixture& Million() {
  static Fixture fixture;
  return fixture;
}

void BM_RandomGet(benchmark::State& state) {
  Fixture& f = Million();
  // One read-only transaction stays open for all iterations; the loop steps through the shuffled
  // keys and wraps around.
  auto tx = f.db->Begin(false);
  Bucket* b = (*tx)->Bucket("bench");
  size_t i = 0, found = 0;
  for (auto _ : state) {
    auto v = b->Get(f.keys[i]);
    found += v.has_value();
    benchmark::DoNotOptimize(v);
    if (++i == f.keys.size()) i = 0;
  }
  // Every key was inserted by the fixture, so a count short of the iteration count means some
  // reads missed.
  if (found != static_cast<size_t>(state.iterations())) state.SkipWithError("missing keys");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomGet);

void BM_CursorScan(benchmark::State& state) {
  Fixture& f = Million();
  auto tx = f.db->Begin(false);
  Bucket* b = (*tx)->Bucket("bench");
  int64_t keys = 0;
  for (auto _ : state) {
    Cursor c = b->Cursor();
    size_t bytes = 0;
    // `keys` keeps growing across iterations, so items per second counts every key visited in
    // every full scan.
    for (c.SeekToFirst(); c.Valid(); c.Next()) bytes += c.value().size(), ++keys;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(keys);
}
BENCHMARK(BM_CursorScan)->Unit(benchmark::kMillisecond);

// Single-key commits into a file of 100,000 keys.
void SingleKeyCommits(benchmark::State& state, bool no_sync) {
  auto dir = BenchDir();
  auto path = (dir / "commits.karst").string();
  auto opened = DB::Open(path, 0644, Options{.no_sync = no_sync});
  if (!opened) return state.SkipWithError(opened.error().message().c_str());
  std::unique_ptr<DB> db = std::move(*opened);
  (void)db->Update([](Tx& tx) -> Status {
    Bucket* b = *tx.CreateBucketIfNotExists("b");
    for (int i = 0; i < 100'000; ++i) NIMBO_RETURN_IF_ERROR(b->Put(Key(i), std::string(32, 'v')));
    return {};
  });
  std::mt19937_64 rng(3);
  for (auto _ : state) {
    // Keys are drawn from 0 to 199,999 while the file was filled with 0 to 99,999, so about half
    // the commits overwrite a key and the rest insert one.
    std::string key = Key(rng() % 200'000);
    auto done = db->Update([&](Tx& tx) { return tx.Bucket("b")->Put(key, "value-value-value"); });
    if (!done) return state.SkipWithError(done.error().message().c_str());
  }
  state.SetItemsProcessed(state.iterations());
  db.reset();
  std::filesystem::remove_all(dir);
}

void BM_CommitNoSync(benchmark::State& state) { SingleKeyCommits(state, true); }
// The unsynced case runs a fixed 100,000 commits.
BENCHMARK(BM_CommitNoSync)->Iterations(100'000)->Unit(benchmark::kMicrosecond);

void BM_CommitSync(benchmark::State& state) { SingleKeyCommits(state, false); }
BENCHMARK(BM_CommitSync)->Unit(benchmark::kMicrosecond);

// The floor under a synced commit: write a page and flush, twice.
void BM_TwoFlushes(benchmark::State& state) {
  auto dir = BenchDir();
  auto path = (dir / "flush").string();
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
  std::string page(4096, 'x');
  for (auto _ : state) {
    for (int i = 0; i < 2; ++i) {
      // Each iteration writes to offsets 0 and 4096 and calls fdatasync after each write, so two
      // flushes per iteration are timed.
      if (::pwrite(fd, page.data(), page.size(), i * 4096) != 4096 || ::fdatasync(fd) != 0) {
        state.SkipWithError("write failed");
      }
    }
  }
  ::close(fd);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TwoFlushes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace nimbo::karst

BENCHMARK_MAIN();
