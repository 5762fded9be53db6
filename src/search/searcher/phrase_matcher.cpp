/*
 * Checks a hit's gathered term occurrences against a phrase and rewrites them to the phrase's
 * occurrences. Check swaps the hit's list into occurrences_, and sortOccurrences orders it through
 * the index buffer order_. findPhrasePaths then searches each field's slice recursively, building
 * path_ and appending each complete path to paths_. The entries found are copied back into the
 * hit.
 */
#include "search/searcher/phrase_matcher.h"

#include <algorithm>
#include <utility>

namespace nimbo::search {

namespace {

// This is the same gap rule NewMultiPhraseSearcher uses when it builds no searcher for a position.
bool isGap(const std::vector<std::string>& alternatives) {
  return alternatives.empty() || (alternatives.size() == 1 && alternatives[0].empty());
}

}  // namespace

PhraseMatcher::PhraseMatcher(std::vector<std::vector<std::string>> terms) : terms_(std::move(terms)) {
  gaps_.reserve(terms_.size());
  for (const auto& alternatives : terms_) gaps_.push_back(isGap(alternatives));
}

// Indices are sorted rather than the entries, so the occurrence buffers are never moved. unique
// then drops identical occurrences, which the sort has made adjacent.
void PhraseMatcher::sortOccurrences() {
  order_.clear();
  for (uint32_t i = 0; i < occurrences_.size(); ++i) order_.push_back(i);
  const FieldTermLocation* entries = occurrences_.begin();
  const auto before = [entries](uint32_t a, uint32_t b) {
    const FieldTermLocation& x = entries[a];
    const FieldTermLocation& y = entries[b];
    if (const int c = x.Field.compare(y.Field); c != 0) return c < 0;
    if (const int c = x.Term.compare(y.Term); c != 0) return c < 0;
    if (const int c = CompareArrayPositions(x.Location.ArrayPositions, y.Location.ArrayPositions); c != 0) {
      return c < 0;
    }
    return x.Location.Pos < y.Location.Pos;
  };
  // Gathered in order already, unless a phrase names one term twice.
  if (!std::is_sorted(order_.begin(), order_.end(), before)) std::sort(order_.begin(), order_.end(), before);
  order_.erase(std::unique(order_.begin(), order_.end(),
                           [entries](uint32_t a, uint32_t b) {
                             return entries[a].Field == entries[b].Field && entries[a].Term == entries[b].Term &&
                                    entries[a].Location == entries[b].Location;
                           }),
               order_.end());
}

// Within the field's slice, entries are ordered by term, so two partition points bound the run of
// `term`; an absent term gives an empty span.
std::span<const uint32_t> PhraseMatcher::occurrencesOf(std::string_view term) const {
  const FieldTermLocation* entries = occurrences_.begin();
  const auto first = std::partition_point(field_.begin(), field_.end(),
                                          [&](uint32_t i) { return std::string_view(entries[i].Term) < term; });
  const auto last = std::partition_point(first, field_.end(),
                                         [&](uint32_t i) { return std::string_view(entries[i].Term) == term; });
  return {first, last};
}

bool PhraseMatcher::inPath(uint32_t entry) const {
  return std::find(path_.begin(), path_.end(), entry) != path_.end();
}

void PhraseMatcher::findPhrasePaths(uint64_t prevPos, std::span<const uint64_t> arrayPositions, size_t position,
                                    int64_t remainingSlop) {
  // Once every position is filled, path_ is appended whole, so paths_ holds the found paths back
  // to back.
  if (position == terms_.size()) {
    paths_.insert(paths_.end(), path_.begin(), path_.end());
    return;
  }
  if (gaps_[position]) {
    // A gap advances the expected position by one once a part exists; leading gaps leave prevPos
    // at 0.
    findPhrasePaths(prevPos == 0 ? 0 : prevPos + 1, arrayPositions, position + 1, remainingSlop);
    return;
  }
  for (const std::string& term : terms_[position]) {
    for (const uint32_t entry : occurrencesOf(term)) {
      const Location& location = occurrences_[entry].Location;
      if (prevPos != 0 && CompareArrayPositions(location.ArrayPositions, arrayPositions) != 0) continue;
      // This is the distance between where the next part should sit and where it does. Check
      // passes slop 0, so only the very next position passes: after a part at 3, an occurrence at
      // 4 gives 0, while one at 6 gives 2 and is skipped.
      const int64_t dist =
          prevPos != 0 ? std::abs(static_cast<int64_t>(prevPos + 1) - static_cast<int64_t>(location.Pos)) : 0;
      if (prevPos != 0 && remainingSlop - dist < 0) continue;
      // One occurrence fills at most one position of a path, as when a phrase repeats a term.
      if (inPath(entry)) continue;
      path_.push_back(entry);
      findPhrasePaths(location.Pos, location.ArrayPositions, position + 1, remainingSlop - dist);
      path_.pop_back();
    }
  }
}

bool PhraseMatcher::Check(DocumentMatch& hit) {
  // The hit's list moves here and the hit gets this matcher's spare one;
  // both keep their slots' buffers.
  std::swap(hit.FieldTermLocations, occurrences_);
  FieldTermLocationList& out = hit.FieldTermLocations;
  out.Clear();
  sortOccurrences();
  const std::span<const uint32_t> all(order_);
  // Sorting by field first makes each field's entries contiguous, so each group is one slice.
  for (size_t begin = 0; begin < all.size();) {
    const std::string& field = occurrences_[all[begin]].Field;
    size_t end = begin + 1;
    while (end < all.size() && occurrences_[all[end]].Field == field) ++end;
    field_ = all.subspan(begin, end - begin);
    paths_.clear();
    findPhrasePaths(0, {}, 0, 0);
    for (const uint32_t entry : paths_) {
      const FieldTermLocation& from = occurrences_[entry];
      FieldTermLocation& to = out.Add();
      // Assigning into the slot keeps the hit's existing string and array buffers.
      to.Field.assign(from.Field);
      to.Term.assign(from.Term);
      to.Location.Pos = from.Location.Pos;
      to.Location.Start = from.Location.Start;
      to.Location.End = from.Location.End;
      to.Location.ArrayPositions.assign(from.Location.ArrayPositions.begin(), from.Location.ArrayPositions.end());
    }
    begin = end;
  }
  // The list is emptied, keeping its buffers, to serve as the next hit's spare.
  occurrences_.Clear();
  return !out.empty();
}

uint64_t PhraseMatcher::Size() const {
  uint64_t size = sizeof(*this);
  for (const auto& alternatives : terms_) {
    for (const auto& term : alternatives) size += term.size();
  }
  return size + sizeof(uint32_t) * (order_.capacity() + path_.capacity() + paths_.capacity());
}

}  // namespace nimbo::search
