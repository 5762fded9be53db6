#pragma once
// The term dictionary of one field of one segment.
//
// Borrows the segment: nothing here may be used after the segment is
// closed. A dictionary and its iterators belong to one caller at a time.

#include <roaring/roaring.hh>

#include <memory>
#include <string_view>

#include "analysed/dict_entry.h"
#include "segment/postings.h"
#include "util/error.h"
#include "util/iterator.h"
#include "weft/automaton.h"

namespace nimbo::segment {

// Walks a dictionary's terms in ascending byte order by the iteration
// protocol of util/iterator.h. The state lives in the base, so Valid() and
// entry() cost no virtual call per term.
class DictionaryIterator : public IteratorState {
 public:
  virtual ~DictionaryIterator() = default;

  virtual void SeekToFirst() = 0;
  // REQUIRES: Valid().
  virtual void Next() = 0;

  // REQUIRES: Valid(). The iterator's own record, its term a view valid
  // until the next move.
  const analysed::DictEntry& entry() const { return entry_; }

 protected:
  analysed::DictEntry entry_;
};

static_assert(Iterator<DictionaryIterator>);

class TermDictionary {
 public:
  virtual ~TermDictionary() = default;

  // The postings of `term`; documents in `excluded` (may be null; borrowed
  // for the list's lifetime) are left out. An absent term gives an empty
  // list. `reuse`, when it is a list of the same format, is refilled.
  virtual Result<std::unique_ptr<segment::PostingsList>> PostingsList(std::string_view term, const Roaring* excluded,
                                                             std::unique_ptr<segment::PostingsList> reuse) = 0;
  virtual Result<bool> Contains(std::string_view key) = 0;
  // An iterator over the terms in [start, end) that `automaton` accepts; an
  // empty `end` means no upper bound. The automaton is borrowed for the
  // iterator's lifetime.
  virtual std::unique_ptr<DictionaryIterator> AutomatonIterator(const weft::Automaton& automaton,
                                                                std::string_view start, std::string_view end) = 0;
};

}  // namespace nimbo::segment
