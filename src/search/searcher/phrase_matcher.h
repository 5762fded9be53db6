#pragma once
// Decides whether the term occurrences gathered on a hit line up as a
// phrase: each position's term (or one of its alternatives) one position
// after the previous one, in the same array element, within one field.
// The hit then keeps only the occurrences that form the phrase.
//
// Works on flat buffers it keeps between hits, instead of building the
// hit's nested location maps, so that checking a candidate allocates
// nothing once the buffers have grown. One search, one thread.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "search/document_match.h"

namespace nimbo::search {

class PhraseMatcher {
 public:
  // `terms`: the phrase's positions, each a list of alternative terms; an
  // empty list or a single empty term is a gap that matches any one word.
  explicit PhraseMatcher(std::vector<std::vector<std::string>> terms);

  // Replaces the hit's gathered occurrences by those of every way the
  // phrase is found in it, field by field in field order; false (and no
  // occurrences left) when it is found nowhere.
  bool Check(DocumentMatch& hit);

  const std::vector<std::vector<std::string>>& Terms() const { return terms_; }
  uint64_t Size() const;

 private:
  // Entries of occurrences_ in (field, term, array positions, position)
  // order, without repeats: the order the hit's own location maps would
  // have once completed.
  void sortOccurrences();
  // Entries of the current field holding `term`.
  std::span<const uint32_t> occurrencesOf(std::string_view term) const;
  // Every way positions [position, end) continue a path whose last part
  // sits at prevPos (0: no part yet) in the array element
  // `arrayPositions`, allowing `remainingSlop` positions of difference.
  void findPhrasePaths(uint64_t prevPos, std::span<const uint64_t> arrayPositions, size_t position,
                       int64_t remainingSlop);
  bool inPath(uint32_t entry) const;

  std::vector<std::vector<std::string>> terms_;
  // Positions that are gaps.
  std::vector<bool> gaps_;
  // The hit's occurrences, swapped out while its own list is refilled.
  FieldTermLocationList occurrences_;
  std::vector<uint32_t> order_;
  // The current field's entries within order_.
  std::span<const uint32_t> field_;
  // The path being built and the paths found, as entries of occurrences_.
  std::vector<uint32_t> path_;
  std::vector<uint32_t> paths_;
};

}  // namespace nimbo::search
