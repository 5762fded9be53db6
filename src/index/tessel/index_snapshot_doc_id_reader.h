#pragma once
// Internal IDs of a set of live documents of a snapshot, ascending: per
// segment a bitmap of local numbers, walked segment after segment.
//
// Borrows the snapshot, which must outlive it. Forward only. Not safe for
// concurrent use.

#include <roaring/roaring.hh>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/doc_id_reader.h"
#include "index/tessel/index_snapshot.h"
#include "plinth/v15/doc_cursor.h"
#include "util/error.h"

namespace nimbo::tessel {

class IndexSnapshotDocIDReader final : public index::DocIDReader {
 public:
  // Every live document, or (given `ids`) the live documents with those
  // external IDs; the first failure of a segment is returned.
  static Result<std::unique_ptr<IndexSnapshotDocIDReader>> New(const IndexSnapshot& snapshot,
                                                               std::optional<std::span<const std::string>> ids);

  void SeekToFirst() override;
  void Seek(std::string_view id) override;
  void Next() override;
  uint64_t Size() const override;
  Status Close() override { return {}; }

 private:
  explicit IndexSnapshotDocIDReader(const IndexSnapshot& snapshot) : snapshot_(snapshot) {}

  // Lands on the current segment's cursor, or on the first document of a
  // later segment.
  void settle();

  const IndexSnapshot& snapshot_;
  // Per segment; the cursors borrow the bitmaps, so neither vector may
  // grow once the cursors are set.
  std::vector<Roaring> bitmaps_;
  std::vector<plinth::v15::DocCursor> iterators_;
  size_t segmentOffset_ = 0;
};

}  // namespace nimbo::tessel
