#pragma once
// Bare document numbers from a bitmap the iterator owns: the postings of an
// optimised group in one segment. SeekToFirst starts over, whenever it is
// called. Not safe for concurrent use.

#include <roaring/roaring.hh>

#include <cstdint>
#include <optional>

#include "plinth/v15/doc_cursor.h"
#include "segment/postings.h"

namespace nimbo::tessel {

class UnadornedPostingsIteratorBitmap final : public segment::PostingsIterator,
                                              public segment::OptimizablePostingsIterator {
 public:
  explicit UnadornedPostingsIteratorBitmap(Roaring actual);

  void SeekToFirst() override;
  void Seek(uint64_t number) override;
  void Next() override;
  uint64_t Size() const override;

  const Roaring& ActualBitmap() const override { return actualBM_; }
  std::optional<uint64_t> DocNum1Hit() const override { return std::nullopt; }
  void ReplaceActual(Roaring actual) override;

 private:
  void settle();

  Roaring actualBM_;
  plinth::v15::DocCursor actual_;
};

}  // namespace nimbo::tessel
