#pragma once
// What a closed term reader leaves for the next reader of the same field in
// the same snapshot: its per-segment dictionaries, lists and iterators and
// its posting record, so that a repeated search opens no dictionaries and
// allocates no iterators.
//
// Borrows the snapshot's segments and deletions: it lives in the snapshot,
// which drops it before its segments.

#include <memory>
#include <vector>

#include "index/term_field_doc.h"
#include "segment/postings.h"
#include "segment/term_dictionary.h"

namespace nimbo::tessel {

struct RecycledTermReader {
  // One entry per segment of the snapshot, in order.
  std::vector<std::unique_ptr<segment::TermDictionary>> dicts;
  std::vector<std::unique_ptr<segment::PostingsList>> postings;
  std::vector<std::unique_ptr<segment::PostingsIterator>> iterators;
  index::TermFieldDoc doc;
};

}  // namespace nimbo::tessel
