#pragma once
// Internal IDs of live documents in ascending order, by the iteration
// protocol of util/iterator.h, forward only. Safe for use by one task at a
// time.

#include <cstdint>
#include <string_view>

#include "index/index_internal_id.h"
#include "util/error.h"
#include "util/iterator.h"

namespace nimbo::index {

class DocIDReader : public IteratorState {
 public:
  virtual ~DocIDReader() = default;

  // The first ID; only as the first move.
  virtual void SeekToFirst() = 0;
  // The first ID >= `id`.
  virtual void Seek(std::string_view id) = 0;
  // REQUIRES: Valid().
  virtual void Next() = 0;

  // REQUIRES: Valid(). A view of the reader's own record, valid until the
  // next move.
  std::string_view id() const { return id_; }

  virtual uint64_t Size() const = 0;
  virtual Status Close() = 0;

 protected:
  // Set by each move that lands on an ID.
  IndexInternalID id_;
};

static_assert(SeekableIterator<DocIDReader, std::string_view>);

}  // namespace nimbo::index
