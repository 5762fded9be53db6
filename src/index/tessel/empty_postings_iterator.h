#pragma once
// The engine's own iterator with no postings: what an optimised group
// answers for a segment where it can match nothing. A conjunction that
// meets it knows the whole segment is empty for the group.

#include <cstdint>

#include "segment/postings.h"

namespace nimbo::tessel {

class EmptyPostingsIterator final : public segment::PostingsIterator {
 public:
  void SeekToFirst() override { SetValid(false); }
  void Seek(uint64_t) override { SetValid(false); }
  void Next() override { SetValid(false); }
  uint64_t Size() const override { return 0; }
};

}  // namespace nimbo::tessel
