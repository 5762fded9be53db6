// The root file: every persisted snapshot, under "s" by epoch, with its
// segment format ("m"), internal values ("i") and, per segment ID, the
// segment's file name ("p") and deleted documents ("d").

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <functional>

#include <fmt/format.h>

#include "index/tessel/segment_plugins.h"
#include "index/tessel/tessel.h"
#include "index/tessel/uvarint_key.h"
#include "plinth/v15/roaring_io.h"
#include "util/log.h"

namespace nimbo::tessel {
namespace {

// Each persisted snapshot is a nested bucket of this one, keyed by EncodeUvarintKey of its epoch.
constexpr std::string_view kSnapshotsBucket = "s";
constexpr std::string_view kMetaBucket = "m";
constexpr std::string_view kInternalBucket = "i";
constexpr std::string_view kPathKey = "p";
constexpr std::string_view kDeletedKey = "d";
// Keys in a snapshot's meta bucket: the segment plugin's type name and its encoded version.
constexpr std::string_view kTypeKey = "type";
constexpr std::string_view kVersionKey = "version";
// Only directory entries with this suffix count, both for numbering new segments and for removing
// files.
constexpr std::string_view kSegmentExtension = ".plinth";

// Two lowercase hex digits per byte, for keys in log and error messages; bytes 0x01 0xab give
// "01ab", or "01 ab" when spaced.
std::string hexBytes(std::string_view bytes, bool spaced) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (spaced && i > 0) out += ' ';
    out += fmt::format("{:02x}", static_cast<uint8_t>(bytes[i]));
  }
  return out;
}

// Big-endian four bytes followed by a zero byte; version 15 is stored as 00 00 00 0f 00.
// loadSnapshot reads only the first four.
std::string versionBytes(uint32_t version) {
  return {static_cast<char>(version >> 24), static_cast<char>(version >> 16), static_cast<char>(version >> 8),
          static_cast<char>(version), '\0'};
}

// The highest segment number among the directory's segment file names.
Result<uint64_t> highestSegmentNumber(const std::string& dir) {
  uint64_t highest = 0;
  DIR* d = ::opendir(dir.c_str());
  // A directory that cannot be opened counts as holding no segments, giving 0.
  if (d == nullptr) return highest;
  Status status;
  while (dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (!name.ends_with(kSegmentExtension)) continue;
    const std::string_view stem = name.substr(0, name.size() - kSegmentExtension.size());
    uint64_t number = 0;
    // One to sixteen hex digits always fit in 64 bits, so stoull cannot go out of range; "." and
    // ".." never reach here, since they lack the suffix.
    const bool valid = !stem.empty() && stem.size() <= 16 &&
                       std::all_of(stem.begin(), stem.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    // A badly named segment file fails the whole scan instead of being skipped.
    if (!valid) {
      status = Fail(fmt::format("segment file name {} is not a hexadecimal number", name));
      break;
    }
    // For example "00000000000000a3.plinth" gives 163.
    number = std::stoull(std::string(stem), nullptr, 16);
    highest = std::max(highest, number);
  }
  ::closedir(d);
  NIMBO_RETURN_IF_ERROR(status);
  return highest;
}

// The epochs recorded under "s", newest first. Keys that are not epochs
// are left out, as loading leaves them out.
Result<std::vector<uint64_t>> persistedEpochs(karst::Bucket& snapshots) {
  std::vector<uint64_t> epochs;
  karst::Cursor cursor = snapshots.Cursor();
  for (cursor.SeekToLast(); cursor.Valid(); cursor.Prev()) {
    // Keys that do not decode as epochs are skipped without an error.
    if (auto epoch = DecodeUvarintKey(cursor.key())) epochs.push_back(*epoch);
  }
  // A cursor failure is reported only after the walk, instead of returning a partial list.
  NIMBO_RETURN_IF_ERROR(cursor.status());
  return epochs;
}

}  // namespace

Status Tessel::openRootFile() {
  karst::Options options;
  options.read_only = config_.readOnly;
  if (config_.karstTimeout) {
    // Rounded up to whole milliseconds, so 1.5 ms becomes 2 ms and a short timeout never becomes
    // zero.
    options.lock_timeout = std::chrono::ceil<std::chrono::milliseconds>(*config_.karstTimeout);
  }
  const std::string path = pathOf(kRootFileName);
  auto opened = karst::DB::Open(path, 0600, options);
  // The store's own errors ("invalid database", ...) do not say which file.
  if (!opened) return Fail(Error(path + ": " + opened.error().message(), opened.error().code()));
  rootKarst_ = std::move(*opened);
  return {};
}

Status Tessel::loadFromRoot() {
  std::shared_ptr<IndexSnapshot> loaded;
  uint64_t loadedEpoch = 0;
  segment::SegmentPlugin* plugin = segPlugin_;
  std::vector<uint64_t> eligible;
  NIMBO_RETURN_IF_ERROR(rootKarst_->View([&](karst::Tx& tx) -> Status {
    karst::Bucket* snapshots = tx.Bucket(kSnapshotsBucket);
    // A root file without snapshots leaves the index as it is and succeeds.
    if (snapshots == nullptr) return {};
    karst::Cursor cursor = snapshots->Cursor();
    for (cursor.SeekToLast(); cursor.Valid(); cursor.Prev()) {
      auto epoch = DecodeUvarintKey(cursor.key());
      if (!epoch) {
        Logf("unable to parse segment epoch {}, continuing", hexBytes(cursor.key(), false));
        continue;
      }
      // Once a snapshot is loaded, every older epoch is only queued for removal.
      if (loaded) {
        eligible.push_back(*epoch);
        continue;
      }
      karst::Bucket* bucket = cursor.is_bucket() ? snapshots->Nested(cursor.key()) : nullptr;
      if (bucket == nullptr) {
        Logf("snapshot key, but bucket missing {}, continuing", hexBytes(cursor.key(), false));
        // A key with no bucket is skipped, and the walk moves on to older epochs. This differs
        // from a bucket that fails to load, which fails the open.
        eligible.push_back(*epoch);
        continue;
      }
      // The newest snapshot is what every acknowledged batch is in: when it
      // cannot be loaded (a damaged or missing segment file), opening an
      // older one, or an empty index, would drop acknowledged documents
      // without a word, so the open fails instead.
      auto snapshot = loadSnapshot(*bucket, *epoch, plugin);
      if (!snapshot) return Fail("unable to load snapshot, " + snapshot.error().message());
      loaded = std::move(*snapshot);
      loadedEpoch = *epoch;
    }
    return cursor.status();
  }));
  // With nothing loaded, the segment counter, epochs and root are not touched.
  if (!loaded) return {};

  // Numbering follows every segment file in the directory, including ones no record names. A new
  // segment therefore never takes a leftover file's name.
  NIMBO_ASSIGN_OR_RETURN(const uint64_t highest, highestSegmentNumber(config_.path));
  // A highest file of a3 (163) makes the next ID 164.
  nextSegmentID_.store(highest + 1);
  // Released only after the read transaction has ended and the snapshot has loaded.
  for (const uint64_t epoch : eligible) shared().SnapshotReleased(epoch);
  // New segments keep the format of the snapshot loaded.
  segPlugin_ = plugin;
  std::shared_ptr<IndexSnapshot> previous;
  {
    std::unique_lock lock(rootLock_);
    nextSnapshotEpoch_ = loadedEpoch + 1;
    // The old root moves into `previous`, so it is released at the end of the function, outside
    // rootLock_.
    previous = std::move(root_);
    root_ = std::move(loaded);
    shared().rootEpoch.store(loadedEpoch, std::memory_order_release);
  }
  shared().stats.Set(Stat::CurRootEpoch, loadedEpoch);
  shared().stats.Set(Stat::LastPersistedEpoch, loadedEpoch);
  return {};
}

Result<std::shared_ptr<IndexSnapshot>> Tessel::loadSnapshot(karst::Bucket& snapshotBucket, uint64_t epoch,
                                                            segment::SegmentPlugin*& plugin) {
  karst::Bucket* meta = snapshotBucket.Nested(kMetaBucket);
  if (meta == nullptr) return Fail("meta-data bucket missing");
  const std::string type(meta->Get(kTypeKey).value_or(""));
  const std::string_view versionValue = meta->Get(kVersionKey).value_or("");
  // The first four bytes at most are read big-endian. A missing value gives 0, and 00 00 00 0f 00
  // gives 15.
  uint32_t version = 0;
  for (size_t i = 0; i < std::min<size_t>(4, versionValue.size()); ++i) {
    version = (version << 8) | static_cast<uint8_t>(versionValue[i]);
  }
  auto chosen = SegmentPluginFor(type, version);
  if (!chosen) return Fail("unable to load correct segment wrapper: " + chosen.error().message());
  plugin = *chosen;

  auto internal = std::make_shared<InternalMap>();
  std::vector<std::shared_ptr<const SegmentSnapshot>> segments;
  karst::Cursor cursor = snapshotBucket.Cursor();
  // Every key other than "i" and "m" must be a segment bucket whose key decodes as a uvarint ID;
  // anything else fails the load.
  for (cursor.SeekToFirst(); cursor.Valid(); cursor.Next()) {
    const std::string_view key = cursor.key();
    if (key == kInternalBucket) {
      karst::Bucket* bucket = snapshotBucket.Nested(key);
      // An "i" entry that is not a bucket is ignored, and the snapshot has no internal values.
      if (bucket == nullptr) continue;
      NIMBO_RETURN_IF_ERROR(bucket->ForEach([&](const karst::Entry& entry) -> Status {
        internal->emplace(entry.key, entry.value);
        return {};
      }));
      continue;
    }
    if (key == kMetaBucket) continue;
    karst::Bucket* bucket = cursor.is_bucket() ? snapshotBucket.Nested(key) : nullptr;
    if (bucket == nullptr) return Fail("segment key, but bucket missing " + hexBytes(key, true));
    auto id = DecodeUvarintKey(key);
    if (!id) return Fail("failed to decode segment id: " + id.error().message());
    auto segment = loadSegment(*bucket, *id, *plugin);
    if (!segment) return Fail("failed to load segment: " + segment.error().message());
    // Segments follow the bucket's key order.
    segments.push_back(std::move(*segment));
  }
  NIMBO_RETURN_IF_ERROR(cursor.status());
  return IndexSnapshot::Make(shared_, std::move(segments), std::move(internal), epoch, "loadSnapshot");
}

Result<std::shared_ptr<const SegmentSnapshot>> Tessel::loadSegment(karst::Bucket& segmentBucket, uint64_t id,
                                                                   segment::SegmentPlugin& plugin) {
  const auto path = segmentBucket.Get(kPathKey);
  if (!path) return Fail("segment path missing");
  // The record holds a name relative to the index directory; pathOf resolves it.
  const std::string file = pathOf(std::string(*path));
  auto segment = plugin.Open(file);
  if (!segment) {
    // Name the file unless the format's error already does.
    const std::string& reason = segment.error().message();
    return Fail("error opening karst segment: " +
                (reason.find(file) == std::string::npos ? file + ": " + reason : reason));
  }
  std::shared_ptr<Roaring> deleted;
  if (const auto bytes = segmentBucket.Get(kDeletedKey)) {
    // Read strictly: every number must be a document of the segment.
    std::vector<uint32_t> numbers;
    const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
    // Each stored number is checked against the segment's document count while it is read.
    if (auto read = plinth::v15::AppendPortableBitmapValues(span, (*segment)->Count(), &numbers); !read) {
      return Fail("error reading deleted bytes: " + read.error().message());
    }
    // An empty stored set leaves `deleted` null, the same as having no "d" key.
    if (!numbers.empty()) {
      deleted = std::make_shared<Roaring>();
      deleted->addMany(numbers.size(), numbers.data());
    }
  }
  return std::make_shared<const SegmentSnapshot>(id, std::move(*segment), std::move(deleted),
                                                 std::make_shared<CachedDocs>(), "loadSnapshot");
}

// Writes the layout that loadSnapshot reads. Buckets are created only if absent, so writing an
// epoch again overwrites its keys. The meta bucket records the current segPlugin_ for all
// segments.
Status Tessel::writeSnapshot(karst::Tx& tx, const IndexSnapshot& snapshot,
                             std::vector<std::pair<uint64_t, std::string>>& newFiles,
                             std::vector<std::string>& fileNames) {
  NIMBO_ASSIGN_OR_RETURN(karst::Bucket * snapshots, tx.CreateBucketIfNotExists(kSnapshotsBucket));
  NIMBO_ASSIGN_OR_RETURN(karst::Bucket * bucket, snapshots->CreateBucketIfNotExists(EncodeUvarintKey(snapshot.Epoch())));
  NIMBO_ASSIGN_OR_RETURN(karst::Bucket * meta, bucket->CreateBucketIfNotExists(kMetaBucket));
  NIMBO_RETURN_IF_ERROR(meta->Put(kTypeKey, segPlugin_->Type()));
  NIMBO_RETURN_IF_ERROR(meta->Put(kVersionKey, versionBytes(segPlugin_->Version())));
  NIMBO_ASSIGN_OR_RETURN(karst::Bucket * internal, bucket->CreateBucketIfNotExists(kInternalBucket));
  for (const auto& [key, value] : snapshot.Internal()) NIMBO_RETURN_IF_ERROR(internal->Put(key, value));

  for (const auto& segment : snapshot.Segments()) {
    NIMBO_ASSIGN_OR_RETURN(karst::Bucket * segmentBucket, bucket->CreateBucketIfNotExists(EncodeUvarintKey(segment->Id())));
    std::string fileName;
    // A segment already on disk keeps its file; only its name relative to the directory is
    // recorded.
    if (const auto* persisted = dynamic_cast<const segment::PersistedSegment*>(&segment->Segment())) {
      fileName = relativeName(persisted->Path());
    } else if (const auto* unpersisted = dynamic_cast<const segment::UnpersistedSegment*>(&segment->Segment())) {
      // An in-memory segment gets a file named from its ID. Its ID and path go to newFiles so the
      // caller can reopen it after syncing the directory.
      fileName = segmentFileName(segment->Id());
      // Protected from clean-up until the root file names it.
      markIneligible(fileName);
      const std::string path = pathOf(fileName);
      if (auto written = unpersisted->Persist(path); !written) {
        return Fail("error persisting segment: " + written.error().message());
      }
      newFiles.emplace_back(segment->Id(), path);
    } else {
      return Fail("unknown segment type: " + std::string(typeid(segment->Segment()).name()));
    }
    NIMBO_RETURN_IF_ERROR(segmentBucket->Put(kPathKey, fileName));
    // Every recorded name, new or old, is collected so the caller can unmark the new ones once the
    // commit names them.
    fileNames.push_back(fileName);
    if (const Roaring* deleted = segment->Deleted()) {
      // Portable roaring format, sized exactly, which loadSegment reads back with
      // AppendPortableBitmapValues.
      std::string bytes(deleted->getSizeInBytes(true), '\0');
      deleted->write(bytes.data(), true);
      if (auto put = segmentBucket->Put(kDeletedKey, bytes); !put) {
        return Fail("error persisting roaring bytes: " + put.error().message());
      }
    }
  }
  return {};
}

Result<std::vector<uint64_t>> Tessel::RootKarstSnapshotEpochs() {
  std::vector<uint64_t> epochs;
  // Without an open root file there are no epochs, which is not an error.
  if (!rootKarst_) return epochs;
  NIMBO_RETURN_IF_ERROR(rootKarst_->View([&](karst::Tx& tx) -> Status {
    karst::Bucket* snapshots = tx.Bucket(kSnapshotsBucket);
    if (snapshots == nullptr) return {};
    NIMBO_ASSIGN_OR_RETURN(epochs, persistedEpochs(*snapshots));
    return {};
  }));
  return epochs;
}

// Loads a recorded epoch without changing the root or segPlugin_; the plugin it finds is
// discarded.
Result<std::shared_ptr<IndexSnapshot>> Tessel::LoadSnapshot(uint64_t epoch) {
  if (!rootKarst_) return Fail(fmt::format("snapshot with epoch: {} - doesn't exist", epoch));
  std::shared_ptr<IndexSnapshot> snapshot;
  NIMBO_RETURN_IF_ERROR(rootKarst_->View([&](karst::Tx& tx) -> Status {
    karst::Bucket* snapshots = tx.Bucket(kSnapshotsBucket);
    // A missing snapshots bucket and a missing epoch give the same "doesn't exist" error.
    karst::Bucket* bucket = snapshots ? snapshots->Nested(EncodeUvarintKey(epoch)) : nullptr;
    if (bucket == nullptr) return Fail(fmt::format("snapshot with epoch: {} - doesn't exist", epoch));
    segment::SegmentPlugin* plugin = nullptr;
    NIMBO_ASSIGN_OR_RETURN(snapshot, loadSnapshot(*bucket, epoch, plugin));
    return {};
  }));
  return snapshot;
}

Result<int> Tessel::removeOldSnapshotRecords(karst::Tx& tx, std::optional<uint64_t> pendingEpoch) {
  karst::Bucket* snapshots = tx.Bucket(kSnapshotsBucket);
  if (snapshots == nullptr) return 0;
  // The newest persisted epochs, the one this transaction writes among
  // them, are kept whatever happened to their snapshots.
  NIMBO_ASSIGN_OR_RETURN(std::vector<uint64_t> persisted, persistedEpochs(*snapshots));
  if (pendingEpoch && std::find(persisted.begin(), persisted.end(), *pendingEpoch) == persisted.end()) {
    persisted.push_back(*pendingEpoch);
  }
  // Newest first, so the first numSnapshotsToKeep_ epochs are the protected ones. For example,
  // persisted {9,7,5} with pending 10 and two kept protect {10,9}.
  std::sort(persisted.begin(), persisted.end(), std::greater<>());
  // When no more than the kept number are recorded, nothing is removed and the eligible list is
  // left as it is.
  if (persisted.size() <= static_cast<size_t>(numSnapshotsToKeep_)) return 0;
  const std::set<uint64_t> protectedEpochs(persisted.begin(), persisted.begin() + numSnapshotsToKeep_);

  std::vector<uint64_t> toRemove;
  {
    std::lock_guard lock(shared().releasedMu);
    auto& eligible = shared().eligibleForRemoval;
    std::vector<uint64_t> kept;
    // Splits the eligible epochs. With {10,9} protected, eligible {5,9} removes 5 and keeps 9
    // eligible for later.
    for (const uint64_t epoch : eligible) (protectedEpochs.contains(epoch) ? kept : toRemove).push_back(epoch);
    eligible = std::move(kept);
  }
  int removed = 0;
  Status status;
  for (const uint64_t epoch : toRemove) {
    // A bucket that is already gone is tolerated but not counted as removed.
    auto deleted = snapshots->DeleteBucket(EncodeUvarintKey(epoch));
    if (deleted) {
      ++removed;
    } else if (!deleted.error().HasCode(karst::kBucketNotFound)) {
      // Any other failure stops further deletions.
      status = deleted;
      break;
    }
  }
  // The removals happen only if the transaction commits; until then the
  // epochs stay eligible.
  if (!status) {
    std::lock_guard lock(shared().releasedMu);
    shared().eligibleForRemoval.insert(shared().eligibleForRemoval.end(), toRemove.begin(), toRemove.end());
    return Fail(status.error());
  }
  // Held until settleRemovals learns whether the transaction committed.
  pendingRemovals_ = std::move(toRemove);
  return removed;
}

Result<int> Tessel::removeOldKarstSnapshots() {
  {
    std::lock_guard lock(shared().releasedMu);
    // With nothing eligible, no write transaction is opened.
    if (shared().eligibleForRemoval.empty()) return 0;
  }
  int removed = 0;
  auto updated = rootKarst_->Update([&](karst::Tx& tx) -> Result<void> {
    NIMBO_ASSIGN_OR_RETURN(removed, removeOldSnapshotRecords(tx, std::nullopt));
    return {};
  });
  // A failed update puts the epochs back as eligible; a successful one forgets them.
  settleRemovals(updated.has_value());
  NIMBO_RETURN_IF_ERROR(updated);
  return removed;
}

// Re-queues the pending epochs only on failure. It clears them either way, so a second call does
// nothing.
void Tessel::settleRemovals(bool committed) {
  if (!committed && !pendingRemovals_.empty()) {
    std::lock_guard lock(shared().releasedMu);
    shared().eligibleForRemoval.insert(shared().eligibleForRemoval.end(), pendingRemovals_.begin(),
                                       pendingRemovals_.end());
  }
  pendingRemovals_.clear();
}

Status Tessel::removeOldPlinthFiles() {
  // What is garbage is decided under the read lock, against which files
  // are unmarked only once a commit names them: a file is removable when
  // no record names it and nobody protects it at one and the same moment,
  // and then stays so, since only files created later can become needed.
  std::vector<std::string> doomed;
  {
    std::shared_lock lock(rootLock_);
    // Gathers the file names of every recorded snapshot, not only the newest. A file stays while
    // any kept record names it.
    std::set<std::string, std::less<>> referenced;
    NIMBO_RETURN_IF_ERROR(rootKarst_->View([&](karst::Tx& tx) -> Status {
      karst::Bucket* snapshots = tx.Bucket(kSnapshotsBucket);
      if (snapshots == nullptr) return {};
      return snapshots->ForEach([&](const karst::Entry& snapshotEntry) -> Status {
        karst::Bucket* snapshot = snapshotEntry.is_bucket ? snapshots->Nested(snapshotEntry.key) : nullptr;
        if (snapshot == nullptr) return {};
        return snapshot->ForEach([&](const karst::Entry& entry) -> Status {
          karst::Bucket* segment = entry.is_bucket ? snapshot->Nested(entry.key) : nullptr;
          if (segment == nullptr) return {};
          if (const auto path = segment->Get(kPathKey)) referenced.emplace(*path);
          return {};
        });
      });
    }));
    DIR* d = ::opendir(config_.path.c_str());
    // A directory that cannot be opened is treated as having nothing to remove.
    if (d == nullptr) return {};
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (!std::string_view(name).ends_with(kSegmentExtension)) continue;
      // Directory entries are compared with the stored names, which are relative to the index
      // directory.
      if (referenced.contains(name) || ineligibleForRemoval_.contains(name)) continue;
      doomed.push_back(name);
    }
    ::closedir(d);
  }
  // Files are removed after the read lock is released, so slow unlinks do not hold up the root.
  for (const auto& name : doomed) {
    // Clean-up may run on two tasks at once: a file already gone is fine.
    if (::unlink(pathOf(name).c_str()) != 0 && errno != ENOENT) {
      // A failed removal is only logged; the call still succeeds, and the file is found again on a
      // later run.
      Logf("got err removing file: {}, err: {}", name, std::strerror(errno));
    }
  }
  return {};
}

}  // namespace nimbo::tessel
