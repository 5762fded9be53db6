#pragma once
// The batch log: makes a batch durable with one append and one sync, so
// that acknowledging a small batch does not wait for a segment file and a
// root-file commit of its own. The persister then writes segment files in
// large pieces at its own pace, and merges stay few.
//
// The introducer appends one record per logged batch, in the order batches
// change the root, tagged with the epoch of the root the batch made. Syncs
// are grouped: a caller that finds no sync running syncs everything written
// so far, for everyone. After each persist the persister rotates to a new
// file; a file is removed once a persisted snapshot holds all its records.
// At open, the records newer than the persisted snapshot are replayed in
// order, so exactly the batches the snapshot lacks are applied again.
//
// A file is "<sequence as 12 hex digits>.log": an 8-byte magic, the segment
// type (u8 length, bytes) and version (u32) its records hold, then records
// of a u32 payload length, the u64 epoch, a u32 CRC-32 of epoch and payload,
// and the payload; integers little-endian. A crash can leave a torn record
// at the end of the newest file only: opening for writing cuts it off, and
// anything that does not check out elsewhere is damage.
//
// Safe for concurrent use: Append from one task (the introducer), the rest
// from any.

#include <compare>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace nimbo::tessel {

class BatchLog {
 public:
  // Where a record ends: the file's sequence number, then the offset just
  // past the record.
  struct Position {
    uint64_t file = 0;
    uint64_t offset = 0;
    auto operator<=>(const Position&) const = default;
  };

  struct Record {
    uint64_t epoch = 0;
    std::string payload;
  };

  // What a directory's log files hold, oldest first.
  struct Contents {
    struct File {
      uint64_t sequence = 0;
      std::string segmentType;
      uint32_t segmentVersion = 0;
      std::vector<Record> records;
      // Where the last record that checks out ends.
      uint64_t validBytes = 0;
      uint64_t fileBytes = 0;
    };
    std::vector<File> files;
    uint64_t maxEpoch = 0;
  };

  // Reads every log file of `dir`. A damaged record ends the newest file's
  // records (a torn append); anywhere else it fails, naming the file.
  static Result<Contents> Read(const std::string& dir);

  // Opens the log of `dir` for appending records of segments of the given
  // type and version. The files `contents` lists stay until a persisted
  // snapshot of at least `coveredAt` holds their records; a torn record at
  // the end of the newest is cut off first. Appends go to a new file.
  static Result<std::unique_ptr<BatchLog>> Open(const std::string& dir, const Contents& contents, uint64_t coveredAt,
                                                std::string_view segmentType, uint32_t segmentVersion);

  ~BatchLog();
  BatchLog(const BatchLog&) = delete;
  BatchLog& operator=(const BatchLog&) = delete;

  // Appends a record; it is durable once Sync of its position returns. A
  // failed write is cut off again; if even that fails, the log is broken
  // and every later Append fails.
  Result<Position> Append(uint64_t epoch, std::string_view payload);
  // Returns once everything up to `position` is on disk.
  Status Sync(Position position);
  // Continues in a new file when the current one holds records, so that
  // the current one can go once a persisted snapshot holds them.
  Status Rotate();
  // Removes every file but the current one whose records a persisted
  // snapshot of `epoch` holds.
  void RemoveCovered(uint64_t epoch);

  // Files of the log, the current one included.
  size_t Files() const;

 private:
  struct File;

  BatchLog(std::string dir, std::string header);
  // Creates the file of `sequence` with its header, on disk with its name.
  Result<std::shared_ptr<File>> create(uint64_t sequence) const;

  const std::string dir_;
  const std::string header_;

  mutable std::mutex mu_;
  std::condition_variable syncedCv_;
  // Oldest first; the last is the current one.
  std::vector<std::shared_ptr<File>> files_;
  Position written_;
  Position synced_;
  bool syncing_ = false;
  bool broken_ = false;
  std::string syncFailure_;
};

}  // namespace nimbo::tessel
