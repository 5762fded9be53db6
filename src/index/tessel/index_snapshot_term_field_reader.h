#pragma once
// The postings of one term in one field across every segment of a
// snapshot, in global-number order: segment after segment, each posting's
// ID its segment's offset plus its local number.
//
// Unlike other forward-only iterators, a Seek to an ID at or before the one
// last answered starts over from the first segment (as a fresh reader for
// the same term would) and lands on the first posting at or after the ID.
//
// Borrows the snapshot, which must outlive the reader. Close hands the
// reader's per-segment state back to the snapshot for the next reader of
// the field while the snapshot is the engine's root. Not safe for
// concurrent use.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/term_field_reader.h"
#include "index/tessel/index_snapshot.h"
#include "segment/postings.h"
#include "segment/term_dictionary.h"
#include "util/error.h"

namespace nimbo::tessel {

class IndexSnapshotTermFieldReader final : public index::TermFieldReader,
                                           public index::Optimizable,
                                           public index::Optimized {
 public:
  // Opens the term's postings in every segment, taking over a recycled
  // reader's state for the field when the snapshot has one.
  static Result<std::unique_ptr<IndexSnapshotTermFieldReader>> New(IndexSnapshot* snapshot, std::string_view term,
                                                                   std::string_view field, bool includeFreq,
                                                                   bool includeNorm, bool includeTermVectors);
  // A reader over ready-made iterators, one per segment, that answer bare
  // document numbers: what an optimised group of readers becomes. It is
  // never recycled.
  static std::unique_ptr<IndexSnapshotTermFieldReader> NewUnadorned(
      IndexSnapshot* snapshot, std::string_view field, std::string_view term,
      std::vector<std::unique_ptr<segment::PostingsIterator>> iterators);

  ~IndexSnapshotTermFieldReader() override;

  void SeekToFirst() override;
  void Seek(std::string_view id) override;
  void Next() override;

  // Live documents holding the term.
  uint64_t Count() const override;
  uint64_t Size() const override;
  Status Close() override;

  Result<std::unique_ptr<index::OptimizableContext>> Optimize(
      std::string_view kind, std::unique_ptr<index::OptimizableContext> context) override;

  // For the group optimisations.
  IndexSnapshot* Snapshot() const { return snapshot_; }
  // One per segment of the snapshot.
  std::span<const std::unique_ptr<segment::PostingsIterator>> Iterators() const { return iterators_; }

 private:
  IndexSnapshotTermFieldReader(IndexSnapshot* snapshot, std::string_view term, std::string_view field,
                               bool includeFreq, bool includeNorm, bool includeTermVectors);

  // Makes every segment's list and iterator for the term, reusing what the
  // reader already holds.
  Status open();
  // Starts over with fresh iterators, counting the abandoned walk as a
  // finished term searcher.
  void restart();
  // Lands on the posting the current segment's iterator stands on, or
  // walks on through the later segments until one has a posting.
  void settle();
  void fill(const segment::Posting& posting);
  void count(Stat stat) const;

  IndexSnapshot* snapshot_;
  std::string term_;
  std::string field_;
  bool includeFreq_;
  bool includeNorm_;
  bool includeTermVectors_;
  // False for an unadorned reader, whose iterators no term can rebuild.
  bool recycle_ = true;
  bool closed_ = false;
  // A posting was answered: its ID is in doc_.ID.
  bool returned_ = false;
  // Of an unadorned reader, whose lists are gone.
  uint64_t unadornedCount_ = 0;

  std::vector<std::unique_ptr<segment::TermDictionary>> dicts_;
  std::vector<std::unique_ptr<segment::PostingsList>> postings_;
  std::vector<std::unique_ptr<segment::PostingsIterator>> iterators_;
  size_t segmentOffset_ = 0;
};

}  // namespace nimbo::tessel
