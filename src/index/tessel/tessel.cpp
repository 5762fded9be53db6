/*
 * Runs the Tessel engine's lifecycle. Construction parses the config. Open loads the persisted
 * root, replays the batch log and starts the background loops. Close flushes logged batches, stops
 * and joins those loops, and fails whatever still waits on them. The current root snapshot is
 * shared under rootLock_, which also guards the set of files held back from removal, and readers
 * copy the pointer and work outside the lock. The remaining methods report statistics, estimate
 * memory, name segment files and register the engine under the index type "tessel".
 */
#include "index/tessel/tessel.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>

#include <fmt/format.h>

#include "index/index_types.h"
#include "index/tessel/index_snapshot_reader.h"
#include "index/tessel/segment_plugins.h"
#include "util/file_io.h"
#include "util/log.h"

namespace nimbo::tessel {
namespace {

using Clock = std::chrono::steady_clock;

// Regular entries of `dir` by name, with their sizes when `sizes` is set
// (else 0: the persister counts files on every pass and needs no stat of
// each one for that).
std::vector<std::pair<std::string, uint64_t>> regularFiles(const std::string& dir, bool sizes) {
  // A directory that cannot be opened yields an empty list rather than an error, so it reports
  // zero files and bytes.
  std::vector<std::pair<std::string, uint64_t>> files;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return files;
  while (dirent* e = ::readdir(d)) {
    // Without sizes, a known d_type decides on its own. DT_UNKNOWN and every sized request fall
    // through to lstat.
    if (!sizes && e->d_type != DT_UNKNOWN) {
      if (e->d_type == DT_REG) files.emplace_back(e->d_name, 0);
      continue;
    }
    struct stat st;
    const std::string path = dir + "/" + e->d_name;
    // lstat does not follow links, so symbolic links, "." and ".." and other non-regular entries
    // are left out. An entry that vanishes before lstat is skipped.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      files.emplace_back(e->d_name, static_cast<uint64_t>(st.st_size));
    }
  }
  ::closedir(d);
  return files;
}

}  // namespace

// The store name is unused. A config that fails to parse returns its error and constructs nothing.
Result<std::unique_ptr<Tessel>> Tessel::NewTessel(std::string_view, const boost::json::object& config,
                                                  index::AnalysisQueue& queue) {
  NIMBO_ASSIGN_OR_RETURN(TesselConfig parsed, ParseTesselConfig(config));
  return std::unique_ptr<Tessel>(new Tessel(std::move(parsed), queue));
}

// An empty path means an in-memory index, which always takes the unsafe-batch path. The root
// starts as an empty snapshot at epoch 0, so Reader already works before Open.
Tessel::Tessel(TesselConfig config, index::AnalysisQueue& queue)
    : config_(std::move(config)),
      analysisQueue_(queue),
      segPlugin_(config_.plugin),
      unsafeBatch_(config_.unsafeBatch || config_.path.empty()),
      onEvent_(EventCallbackByName(config_.eventCallbackName)),
      onAsyncError_(AsyncErrorCallbackByName(config_.asyncErrorCallbackName)),
      shared_(std::make_shared<EngineShared>()),
      numSnapshotsToKeep_(config_.numSnapshotsToKeep) {
  root_ = IndexSnapshot::Make(shared_, {}, nullptr, 0, "NewTessel");
}

Tessel::~Tessel() {
  // Only an engine that is opened and not yet closed is closed here, and Close's status is
  // dropped. Call Close directly to see it.
  if (opened_ && !closed_) (void)Close();
}

Status Tessel::Open() {
  const bool onDisk = !config_.path.empty();
  if (onDisk && !config_.readOnly) {
    // Without their options the persister and the merger cannot run, and
    // every batch (and Close) would wait for them forever: refused here.
    auto persisterOptions = ParsePersisterOptions(config_.persisterOptions);
    if (!persisterOptions) {
      return Fail("persisterOptions json parsing err: " + persisterOptions.error().message());
    }
    // Unsafe batches beyond this many in-memory bytes wait for the persister.
    if (unsafeBatch_) unsafeBatchPauseBytes_ = persisterOptions->UnsafeBatchPauseBytes;
    if (auto options = mergeplan::ParseMergePlanOptions(config_.mergePlanOptions); !options) {
      return Fail("mergePlannerOption json parsing err: " + options.error().message());
    }
  }
  // Only a writable on-disk index creates its directory.
  if (onDisk && !config_.readOnly && !IsDirectory(config_.path)) {
    if (auto made = MakeDirs(config_.path, 0700); !made) return Fail(made.error().message);
    // The new directory's name must survive a crash as surely as the files
    // that will be written into it.
    const std::string parent = std::filesystem::path(config_.path).parent_path().string();
    // An empty parent, as for a bare relative path like "idx", means the current directory.
    if (auto synced = SyncDir(parent.empty() ? "." : parent); !synced) return Fail(synced.error().message);
  }
  if (onDisk) {
    // From here on, every failure calls Close so that whatever was opened so far is released
    // before the error returns.
    if (auto opened = openRootFile(); !opened) {
      (void)Close();
      return opened;
    }
    if (auto loaded = loadFromRoot(); !loaded) {
      (void)Close();
      return loaded;
    }
  }
  // This is the loaded root's epoch, read before the replay, which receives it as its starting
  // point.
  const uint64_t persisted = rootSnapshot()->Epoch();
  if (onDisk) {
    if (auto replayed = replayBatchLog(persisted); !replayed) {
      (void)Close();
      return replayed;
    }
  }
  {
    // Seeds the file-segment gauge and both signal epochs from the same root under one lock.
    std::shared_lock lock(rootLock_);
    uint64_t files = 0;
    for (const auto& segment : root_->Segments()) files += segment->Persisted() ? 1 : 0;
    shared().stats.Set(Stat::TotFileSegmentsAtRoot, files);
    signalRootEpoch_ = root_->Epoch();
    signalPersistedEpoch_ = persisted;
  }
  if (onDisk && !config_.readOnly) {
    if (auto removed = removeOldPlinthFiles(); !removed) {
      (void)Close();
      return removed;
    }
  }
  opened_ = true;
  // Every task shares one stop token, so Close's request_stop reaches all of them.
  const std::stop_token stop = closeSource_.get_token();
  asyncTasks_.emplace_back([this, stop] { introducerLoop(stop); });
  // A read-only or in-memory index runs only the introducer.
  if (onDisk && !config_.readOnly) {
    asyncTasks_.emplace_back([this, stop] { persisterLoop(stop); });
    asyncTasks_.emplace_back([this, stop] { mergerLoop(stop); });
    asyncTasks_.emplace_back([this, stop] { cleanerLoop(stop); });
  }
  return {};
}

Status Tessel::Close() {
  // A second Close returns success at once without repeating any step.
  if (closed_) return {};
  // Logged segments still in memory are written out, so that the next
  // opening has nothing to replay; if that fails, it replays them.
  if (opened_ && batchLog_) {
    // This runs before closed_ is set and before the tasks stop. Its failure is only logged and
    // does not change what Close returns.
    if (auto persisted = persistNow(); !persisted) {
      Logf("index {}: logged batches left to replay: {}", config_.path, persisted.error().message());
    }
  }
  closed_ = true;
  const auto start = Clock::now();
  fireEvent(EventKind::EventKindCloseStart, {});
  // Each condition variable is notified after the stop request so that a loop blocked in a wait
  // wakes up.
  closeSource_.request_stop();
  introCv_.notify_all();
  persisterCv_.notify_all();
  mergerCv_.notify_all();
  cleanerCv_.notify_all();
  asyncTasks_.clear();  // joins every task
  // Introductions nobody will apply fail rather than leave their senders
  // waiting.
  std::deque<Introduction> orphans;
  {
    // The queue is taken out under introMu_ and failed after the lock is released.
    std::lock_guard lock(introMu_);
    orphans.swap(introQueue_);
  }
  for (auto& item : orphans) {
    std::visit([](auto& introduction) { introduction->applied.Complete(Fail("index closed")); }, item);
  }
  batchLog_.reset();
  // Only the root file's close status is returned.
  Status result;
  if (rootKarst_) {
    result = rootKarst_->Close();
    rootKarst_.reset();
  }
  std::shared_ptr<IndexSnapshot> released;
  std::vector<std::shared_ptr<Completion>> waiting;
  {
    std::unique_lock lock(rootLock_);
    // With root_ cleared, rootSnapshot returns null from now on, so Reader fails with "index
    // closed" and MemoryUsed reports 0.
    released = std::move(root_);
    waiting.swap(rootPersisted_);
  }
  for (auto& persisted : waiting) persisted->Complete(Fail("index closed"));
  // The last reference to the old root may drop here, outside rootLock_.
  released.reset();
  fireEvent(EventKind::EventKindClose, Clock::now() - start);
  return result;
}

Result<index::IndexReaderHandle> Tessel::Reader() {
  auto snapshot = rootSnapshot();
  if (!snapshot) return Fail("index closed");
  return index::IndexReaderHandle(std::make_unique<IndexSnapshotReader>(std::move(snapshot)));
}

std::shared_ptr<IndexSnapshot> Tessel::rootSnapshot() const {
  std::shared_lock lock(rootLock_);
  return root_;
}

boost::json::object Tessel::Stats() const { return shared().stats.ToJson(); }

// Extends Stats() with disk figures computed now from a directory scan, and with lower-case
// aliases copied from the counters.
boost::json::object Tessel::StatsMap() const {
  boost::json::object m = Stats();
  uint64_t ineligible = 0;
  std::shared_ptr<IndexSnapshot> root;
  {
    // The ineligible count and the root are read under one lock so that both describe the same
    // moment.
    std::shared_lock lock(rootLock_);
    ineligible = ineligibleForRemoval_.size();
    root = root_;
  }
  m["CurFilesIneligibleForRemoval"] = ineligible;

  uint64_t bytes = 0;
  uint64_t files = 0;
  uint64_t rootBytes = 0;
  double reclaimable = 0;
  // An in-memory index reports zero for every disk figure.
  if (!config_.path.empty()) {
    const auto entries = regularFiles(config_.path, /*sizes=*/true);
    std::set<std::string, std::less<>> rootFiles;
    uint64_t full = 0;
    uint64_t live = 0;
    if (root) {
      for (const auto& segment : root->Segments()) {
        if (const auto* persisted = dynamic_cast<const segment::PersistedSegment*>(&segment->Segment())) {
          // Names are made relative so that they compare against the bare entry names the scan
          // returns.
          rootFiles.insert(relativeName(persisted->Path()));
          full += segment->FullSize();
          live += segment->LiveSize();
        }
      }
    }
    for (const auto& [name, size] : entries) {
      bytes += size;
      ++files;
      // Files outside the root count in bytes and files but not in rootBytes.
      if (rootFiles.contains(name)) rootBytes += size;
    }
    // This is the fraction of the root's persisted documents that are deleted. Full 1000 and live
    // 750 give 0.25, so 400 root bytes count 100 as reclaimable. With no persisted segments it
    // stays 0.
    if (full > 0) reclaimable = static_cast<double>(full - live) / static_cast<double>(full);
  }
  m["CurOnDiskBytes"] = bytes;
  m["CurOnDiskFiles"] = files;
  // The same values are published under a second pair of names.
  m["num_bytes_used_disk"] = bytes;
  m["num_files_on_disk"] = files;
  m["num_bytes_used_disk_by_root"] = rootBytes;
  m["num_bytes_used_disk_by_root_reclaimable"] = static_cast<uint64_t>(static_cast<double>(rootBytes) * reclaimable);

  const auto& s = shared().stats;
  const std::pair<const char*, Stat> copies[] = {
      {"updates", Stat::TotUpdates},
      {"deletes", Stat::TotDeletes},
      {"batches", Stat::TotBatches},
      {"errors", Stat::TotOnErrors},
      {"analysis_time", Stat::TotAnalysisTime},
      {"index_time", Stat::TotIndexTime},
      {"term_searchers_started", Stat::TotTermSearchersStarted},
      {"term_searchers_finished", Stat::TotTermSearchersFinished},
      {"num_plain_text_bytes_indexed", Stat::TotIndexedPlainTextBytes},
      {"num_items_introduced", Stat::TotIntroducedItems},
      {"num_items_persisted", Stat::TotPersistedItems},
      {"num_recs_to_persist", Stat::TotItemsToPersist},
      {"num_root_memorysegments", Stat::TotMemorySegmentsAtRoot},
      {"num_root_filesegments", Stat::TotFileSegmentsAtRoot},
      {"num_persister_nap_pause_completed", Stat::TotPersisterNapPauseCompleted},
      {"num_persister_nap_merger_break", Stat::TotPersisterMergerNapBreak},
      {"total_compaction_written_bytes", Stat::TotFileMergeWrittenBytes},
  };
  for (const auto& [name, stat] : copies) m[name] = s.Get(stat);
  return m;
}

uint64_t Tessel::MemoryUsed() const {
  const auto root = rootSnapshot();
  if (!root) return 0;
  // Starts from the root's own size and adds what other holders keep alive.
  uint64_t used = root->Size();
  const uint64_t persistEpoch = iStats_.persistEpoch.load();
  // A persister or merger snapshot is added only when its epoch is nonzero and behind the root's,
  // which makes it a different, older snapshot than the root.
  if (persistEpoch != 0 && persistEpoch < root->Epoch()) used += iStats_.persistSnapshotSize.load();
  const uint64_t mergeEpoch = iStats_.mergeEpoch.load();
  if (mergeEpoch != 0 && mergeEpoch < root->Epoch()) used += iStats_.mergeSnapshotSize.load();
  // Each added/removed pair gives the bytes still outstanding, e.g. 900 added and 600 removed
  // leave 300. The two loads are separate, so the sum is approximate while updates run.
  used += iStats_.newSegBufBytesAdded.load() - iStats_.newSegBufBytesRemoved.load();
  used += iStats_.analysisBytesAdded.load() - iStats_.analysisBytesRemoved.load();
  return used;
}

uint64_t Tessel::NumEventsBlocking() const {
  // Counts callbacks that have started but not yet returned, using the counters fireEvent places
  // around each one.
  return shared().stats.Get(Stat::TotEventTriggerStarted) - shared().stats.Get(Stat::TotEventTriggerCompleted);
}

// Uses twelve zero-padded lower-case hex digits, e.g. id 255 gives "0000000000ff.plinth", so names
// sort in id order for ids below 2^48.
std::string Tessel::segmentFileName(uint64_t id) const { return fmt::format("{:012x}.plinth", id); }

std::string Tessel::pathOf(const std::string& fileName) const {
  return (std::filesystem::path(config_.path) / fileName).string();
}

// Strips the index directory, so "<path>/0000000000ff.plinth" becomes "0000000000ff.plinth". A
// path outside it comes back unchanged.
std::string Tessel::relativeName(const std::string& path) const {
  const std::string prefix = config_.path + "/";
  if (path.starts_with(prefix)) return path.substr(prefix.size());
  return path;
}

// The callback runs synchronously on the caller's thread. The counters before and after it let
// NumEventsBlocking count callbacks in progress.
void Tessel::fireEvent(EventKind kind, std::chrono::nanoseconds duration) {
  if (!onEvent_) return;
  shared().stats.Add(Stat::TotEventTriggerStarted);
  onEvent_(Event{kind, this, duration});
  shared().stats.Add(Stat::TotEventTriggerCompleted);
}

// The error is logged and passed to the callback with the index path, and each call adds one to
// TotOnErrors.
void Tessel::reportAsyncError(const Error& error) {
  Logf("{}", error.message());
  if (onAsyncError_) onAsyncError_(error, config_.path);
  shared().stats.Add(Stat::TotOnErrors);
}

void Tessel::markIneligible(const std::string& fileName) {
  // Held under rootLock_ exclusively, the lock StatsMap reads the set under, so the set and its
  // gauge change together.
  std::unique_lock lock(rootLock_);
  ineligibleForRemoval_.insert(fileName);
  shared().stats.Set(Stat::CurFilesIneligibleForRemoval, ineligibleForRemoval_.size());
}

void Tessel::unmarkIneligible(const std::vector<std::string>& fileNames) {
  std::unique_lock lock(rootLock_);
  for (const auto& name : fileNames) ineligibleForRemoval_.erase(name);
  shared().stats.Set(Stat::CurFilesIneligibleForRemoval, ineligibleForRemoval_.size());
}

void Tessel::ReportBytesWritten(uint64_t n) { shared().stats.Add(Stat::TotFileMergeWrittenBytes, n); }

// Reads entry names only, with no stat per file unless d_type is unknown.
uint64_t Tessel::countFiles() const { return regularFiles(config_.path, /*sizes=*/false).size(); }

void RegisterTessel() {
  // The factory builds a Tessel and hands it back as the generic index interface.
  index::RegisterIndexType("tessel", [](std::string_view storeName, const boost::json::object& config,
                                        index::AnalysisQueue& queue) -> Result<std::unique_ptr<index::Index>> {
    NIMBO_ASSIGN_OR_RETURN(auto engine, Tessel::NewTessel(storeName, config, queue));
    return std::unique_ptr<index::Index>(std::move(engine));
  });
}

}  // namespace nimbo::tessel
