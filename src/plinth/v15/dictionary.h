#pragma once
// The term dictionary of one field of a version-15 segment: the field's FST
// (shared, owned by the segment) and this dictionary's own lookup reader.
//
// Borrows the segment. Not safe for concurrent use.

#include <memory>
#include <optional>
#include <string_view>

#include "segment/term_dictionary.h"
#include "weft/fst.h"
#include "weft/fst_iterator.h"

namespace nimbo::plinth::v15 {

class SegmentBase;

class Dictionary final : public segment::TermDictionary {
 public:
  // `fst` is null for a field without terms or a field the segment lacks.
  Dictionary(const SegmentBase* segment, const weft::FST* fst);

  Result<std::unique_ptr<segment::PostingsList>> PostingsList(
      std::string_view term, const Roaring* excluded, std::unique_ptr<segment::PostingsList> reuse) override;
  Result<bool> Contains(std::string_view key) override;
  std::unique_ptr<segment::DictionaryIterator> AutomatonIterator(const weft::Automaton& automaton,
                                                                 std::string_view start,
                                                                 std::string_view end) override;
  // Every term in [start, end); an empty end means no bound.
  std::unique_ptr<segment::DictionaryIterator> RangeIterator(std::string_view start, std::string_view end);

  const weft::FST* fst() const { return fst_; }

 private:
  std::unique_ptr<segment::DictionaryIterator> MakeIterator(const weft::Automaton* automaton, std::string_view start,
                                                            std::string_view end);

  const SegmentBase* segment_;
  const weft::FST* fst_;
  std::optional<weft::Reader> reader_;
};

}  // namespace nimbo::plinth::v15
