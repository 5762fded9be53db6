#pragma once
// The terms of one field over every segment of a snapshot, in ascending
// byte order, each once with its document counts summed: a merge of the
// segments' dictionary iterators through a min-heap on their current
// terms. Optionally limited to [start, end) and to the terms an automaton
// accepts.
//
// Borrows the snapshot, which must outlive it; owns the automaton its
// segment iterators walk with. Not safe for concurrent use.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/field_dict.h"
#include "index/tessel/index_snapshot.h"
#include "segment/term_dictionary.h"
#include "util/error.h"
#include "weft/automaton.h"

namespace nimbo::tessel {

class IndexSnapshotFieldDict final : public index::FieldDict {
 public:
  // Opens the field's dictionary in every segment; the first failure is
  // returned. `automaton` may be null (every term); an empty `end` is no
  // upper bound.
  static Result<std::unique_ptr<IndexSnapshotFieldDict>> New(const IndexSnapshot& snapshot, std::string_view field,
                                                             std::unique_ptr<const weft::Automaton> automaton,
                                                             std::string_view start, std::string_view end);

  void SeekToFirst() override;
  void Next() override;
  Status Close() override { return {}; }

 private:
  struct segmentDictCursor {
    std::unique_ptr<segment::TermDictionary> dict;
    std::unique_ptr<segment::DictionaryIterator> itr;
  };

  explicit IndexSnapshotFieldDict(std::unique_ptr<const weft::Automaton> automaton)
      : automaton_(std::move(automaton)) {}

  // Moves the cursor on top of the heap to its next term, dropping it
  // when it has none; false on an iterator error.
  bool advanceTop();
  // The cursors' heap order: the smallest current term on top.
  static bool after(const segmentDictCursor& a, const segmentDictCursor& b);

  std::unique_ptr<const weft::Automaton> automaton_;
  // Every segment's cursor, in a heap once SeekToFirst has positioned them.
  std::vector<segmentDictCursor> cursors_;
  // The term of the entry handed out: the cursors move on before it is read.
  std::string term_;
};

}  // namespace nimbo::tessel
