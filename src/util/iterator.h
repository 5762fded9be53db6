#pragma once
// The one iteration protocol of the library. Every iterator (store cursors,
// FST walks, term dictionaries, postings, stored values) follows it, and its
// header static_asserts the concepts below.
//
//   Valid()        true while the iterator stands on an entry. Never fails.
//   SeekToFirst()  moves to the first entry.
//   Seek(target)   moves to the first entry at or after `target` (a key, a
//                  document number, ...), for iterators that offer it.
//   Next()         moves to the following entry. REQUIRES: Valid().
//   SeekToLast(), Prev()   the same backwards, for iterators that offer it.
//   status()       OK, or the error that ended the walk.
//
// Rules:
// - A new (or Reset) iterator stands nowhere: Valid() is false until
//   SeekToFirst() or Seek().
// - Moving past the last entry (or seeking past it) is the end, not an
//   error: Valid() turns false and status() stays OK.
// - An error (a damaged file, a failed read) makes Valid() false and
//   status() hold the error from then on; later moves leave it so. Reset,
//   where offered, starts over. Making or resetting an iterator may fail by
//   itself (the Result or Status of that call); errors met while moving go
//   to status().
// - The current entry is read through accessors (key()/value(), posting(),
//   entry(), ...) that REQUIRE Valid(). The views they return, and every
//   view inside a record they return, stay valid until the iterator next
//   moves (a Seek*, Next, Prev or Reset) or is destroyed, unless the
//   iterator's header promises longer.
// - Forward-only iterators (their headers say so) never move back: a Seek
//   to a target before the current entry leaves the iterator where it
//   stands, and SeekToFirst() is for their first move only, unless their
//   header says it starts them over.
//
// Iterators behind a virtual interface derive from IteratorState, so that
// Valid() and status() are inline reads on every step, never virtual calls.

#include <concepts>
#include <utility>

#include "util/error.h"

namespace nimbo {

template <typename I>
concept Iterator = requires(I& it, const I& cit) {
  { cit.Valid() } -> std::same_as<bool>;
  { cit.status() } -> std::convertible_to<const Status&>;
  { it.SeekToFirst() } -> std::same_as<void>;
  { it.Next() } -> std::same_as<void>;
};

template <typename I, typename Target>
concept SeekableIterator = Iterator<I> && requires(I& it, Target target) {
  { it.Seek(target) } -> std::same_as<void>;
};

template <typename I>
concept BidirectionalIterator = Iterator<I> && requires(I& it) {
  { it.SeekToLast() } -> std::same_as<void>;
  { it.Prev() } -> std::same_as<void>;
};

// The status() of iterators that cannot fail.
inline const Status& NoIterationError() {
  static const Status ok;
  return ok;
}

// Where an iterator stands and the error that ended its walk.
class IteratorState {
 public:
  bool Valid() const { return valid_; }
  const Status& status() const { return status_; }

 protected:
  IteratorState() = default;
  IteratorState(const IteratorState&) = default;
  IteratorState& operator=(const IteratorState&) = default;
  IteratorState(IteratorState&&) = default;
  IteratorState& operator=(IteratorState&&) = default;
  ~IteratorState() = default;

  // Standing on an entry (true) or past the last one (false).
  void SetValid(bool valid) { valid_ = valid; }
  // Ends the walk with `error`.
  void SetError(Error error) {
    valid_ = false;
    status_ = std::unexpected(std::move(error));
  }
  // Follows an iterator this one walks through: true while `inner` stands on
  // an entry; otherwise false, with its end or its error taken over.
  bool Follow(const IteratorState& inner) {
    if (inner.valid_) return true;
    if (!inner.status_) {
      SetError(inner.status_.error());
    } else {
      valid_ = false;
    }
    return false;
  }
  // Starts over: standing nowhere, no error.
  void ClearState() {
    valid_ = false;
    status_ = {};
  }
  bool Failed() const { return !status_.has_value(); }

 private:
  bool valid_ = false;
  Status status_;
};

}  // namespace nimbo
