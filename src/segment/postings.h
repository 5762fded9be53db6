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
#include "util/iterator.h"

namespace nimbo::segment {

// Walks a list's postings in ascending document order by the iteration
// protocol of util/iterator.h, forward only. The state lives in the base, so
// Valid() and posting() cost no virtual call per posting.
class PostingsIterator : public IteratorState {
 public:
  virtual ~PostingsIterator() = default;

  // The first posting; only as the first move.
  virtual void SeekToFirst() = 0;
  // The first posting whose document number is at least `number`.
  virtual void Seek(uint64_t number) = 0;
  // REQUIRES: Valid().
  virtual void Next() = 0;

  // REQUIRES: Valid(). The iterator's own record: it and the views inside it
  // stay valid until the next move.
  const Posting& posting() const { return posting_; }

  virtual uint64_t Size() const = 0;

 protected:
  Posting posting_;
};

static_assert(SeekableIterator<PostingsIterator, uint64_t>);

// Iterators that let a searcher work on their document sets directly.
class OptimizablePostingsIterator {
 public:
  virtual ~OptimizablePostingsIterator() = default;
  // The documents the iterator will return (exclusions applied).
  virtual const Roaring& ActualBitmap() const = 0;
  // For a list of a single posting stored in the dictionary itself, its
  // document while not yet consumed.
  virtual std::optional<uint64_t> DocNum1Hit() const = 0;
  // Makes the iterator return exactly the documents of `actual`: its next
  // move starts over from the first of them.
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
