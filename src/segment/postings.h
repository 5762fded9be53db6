#pragma once
// The postings of one term in one segment, and iteration over them.
//
// A list borrows its segment; an iterator borrows its list. Neither may be
// used after the segment is closed, and a list must not be refilled (passed
// back as the list to reuse) while an iterator over it is still in use.
// Lists and iterators belong to one caller at a time.

#include <roaring/roaring.hh>

#include <cstdint>
#include <memory>
#include <optional>

#include "segment/posting.h"
#include "util/error.h"

namespace nimbo::segment {

class PostingsIterator {
 public:
  virtual ~PostingsIterator() = default;
  // The next posting, or nullptr after the last. The posting is the
  // iterator's own record, valid until its next call.
  virtual Result<const Posting*> Next() = 0;
  // The first posting at or after document `number`, or nullptr.
  virtual Result<const Posting*> Advance(uint64_t number) = 0;
  virtual uint64_t Size() const = 0;
};

// Iterators that let a searcher work on their document sets directly.
class OptimizablePostingsIterator {
 public:
  virtual ~OptimizablePostingsIterator() = default;
  // The documents the iterator will return (exclusions applied).
  virtual const Roaring& ActualBitmap() const = 0;
  // For a list of a single posting stored in the dictionary itself, its
  // document while not yet consumed.
  virtual std::optional<uint64_t> DocNum1Hit() const = 0;
  // Makes the iterator return exactly the documents of `actual`.
  virtual void ReplaceActual(Roaring actual) = 0;
};

class PostingsList {
 public:
  virtual ~PostingsList() = default;
  // Documents of the list that are not excluded.
  virtual uint64_t Count() const = 0;
  // Locations imply frequencies and norms. `reuse`, when it is an iterator
  // of the same format, is refilled instead of allocating a new one.
  virtual Result<std::unique_ptr<PostingsIterator>> Iterator(bool frequencies, bool norms, bool locations,
                                                             std::unique_ptr<PostingsIterator> reuse) const = 0;
  virtual uint64_t Size() const = 0;
};

}  // namespace nimbo::segment
