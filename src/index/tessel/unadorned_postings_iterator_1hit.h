#pragma once
// The one document of a term found in a single document, answered once:
// by SeekToFirst or Next, or by Seek when it is at or after the target; a
// Seek past it consumes it all the same. SeekToFirst starts over, whenever
// it is called. Not safe for concurrent use.

#include <roaring/roaring.hh>

#include <cstdint>
#include <optional>

#include "segment/postings.h"

namespace nimbo::tessel {

class UnadornedPostingsIterator1Hit final : public segment::PostingsIterator,
                                            public segment::OptimizablePostingsIterator {
 public:
  explicit UnadornedPostingsIterator1Hit(uint64_t docNum) : docNum_(docNum) {}

  void SeekToFirst() override;
  void Seek(uint64_t number) override;
  void Next() override;
  uint64_t Size() const override { return sizeof(*this); }

  // A 1-hit iterator has no bitmap: empty.
  const Roaring& ActualBitmap() const override;
  std::optional<uint64_t> DocNum1Hit() const override;
  void ReplaceActual(Roaring) override {}

 private:
  uint64_t docNum_;
  bool consumed_ = false;
};

}  // namespace nimbo::tessel
