/*
 * Merges facet results and trims them. Terms are matched through a hash index, and ranges by
 * scanning for equal bounds. Fixup sorts each entry list by count descending, then by name, keeps
 * the first `size` entries and adds the dropped counts to Other. FacetResults applies the same
 * steps per facet name and writes every result as one JSON object.
 */
#include "search/facet/facet_result.h"

#include <algorithm>
#include <unordered_map>

#include "util/json_writer.h"

namespace nimbo::search {
namespace {

constexpr uint64_t kReference = 8;

const std::string& entryName(const TermFacet& entry) { return entry.Term; }
const std::string& entryName(const NumericRangeFacet& entry) { return entry.Name; }
const std::string& entryName(const DateRangeFacet& entry) { return entry.Name; }

bool sameEntry(const NumericRangeFacet& a, const NumericRangeFacet& b) { return a.SameRange(b); }
bool sameEntry(const DateRangeFacet& a, const DateRangeFacet& b) { return a.SameRange(b); }

// Terms can be many: they are matched through a hash index rather than by
// scanning. Room for every new term is made first, so the views into
// `into` stay valid while terms are appended.
void mergeTerms(std::vector<TermFacet>& into, const std::vector<TermFacet>& from) {
  into.reserve(into.size() + from.size());
  std::unordered_map<std::string_view, size_t> position;
  position.reserve(into.size() + from.size());
  for (size_t i = 0; i < into.size(); ++i) position.emplace(into[i].Term, i);
  for (const TermFacet& term : from) {
    // The slot a new term will take is stored with it. A term repeated within `from` is therefore
    // added once and then summed: into [a:2] merged with from [b:1, a:3, b:4] gives [a:5, b:5].
    auto [it, added] = position.emplace(term.Term, into.size());
    if (added) {
      into.push_back(term);
    } else {
      into[it->second].Count += term.Count;
    }
  }
}

// Ranges are few: a scan finds the same range.
template <typename Entry>
void mergeRanges(std::vector<Entry>& into, const std::vector<Entry>& from) {
  for (const Entry& entry : from) {
    // Equal bounds are summed whatever their names. The entry already in `into` keeps its own
    // name.
    auto same = std::find_if(into.begin(), into.end(), [&](const Entry& e) { return sameEntry(e, entry); });
    if (same != into.end()) {
      same->Count += entry.Count;
    } else {
      into.push_back(entry);
    }
  }
}

// Sorts and trims `entries`, returning the counts of those dropped.
template <typename Entry>
uint64_t fixupEntries(std::vector<Entry>& entries, size_t size) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    // Example: {x:3, a:3, b:5} with size 2 sorts to b:5, a:3, x:3. It keeps b and a and returns 3
    // as dropped.
    if (a.Count != b.Count) return a.Count > b.Count;
    return entryName(a) < entryName(b);
  });
  uint64_t dropped = 0;
  // When `size` is at least the number of entries, everything is kept and nothing is dropped.
  if (entries.size() > size) {
    for (size_t i = size; i < entries.size(); ++i) dropped += entries[i].Count;
    entries.resize(size);
  }
  return dropped;
}

}  // namespace

void FacetResult::Merge(const FacetResult& other) {
  Total += other.Total;
  Missing += other.Missing;
  Other += other.Other;
  mergeTerms(Terms, other.Terms);
  mergeRanges(NumericRanges, other.NumericRanges);
  mergeRanges(DateRanges, other.DateRanges);
}

void FacetResult::Fixup(int size) {
  // A negative size becomes 0. Every entry is then dropped and all counts go to Other.
  const size_t keep = size > 0 ? static_cast<size_t>(size) : 0;
  // Dropped counts are added to any Other already present, such as Other summed by Merge.
  // FieldFacetBuilder::trim sets Other to 0 before calling this.
  Other += fixupEntries(Terms, keep);
  Other += fixupEntries(NumericRanges, keep);
  Other += fixupEntries(DateRanges, keep);
}

uint64_t FacetResult::Size() const {
  // Entry strings count only as their fixed struct size, not their contents.
  const uint64_t entries = Terms.size() * sizeof(TermFacet) + NumericRanges.size() * sizeof(NumericRangeFacet) +
                           DateRanges.size() * sizeof(DateRangeFacet);
  const uint64_t references = Terms.size() + NumericRanges.size() + DateRanges.size();
  return kReference + sizeof(FacetResult) + Field.size() + references * kReference + entries;
}

void FacetResult::WriteJson(JsonWriter& w) const {
  // The four counts are always written, even when zero. Each entry list is written only when it is
  // not empty.
  w.BeginObject().Key("field").String(Field).Key("total").Uint(Total).Key("missing").Uint(Missing);
  w.Key("other").Uint(Other);
  if (!Terms.empty()) {
    w.Key("terms").BeginArray();
    for (const auto& term : Terms) {
      w.BeginObject().Key("term").String(term.Term).Key("count").Uint(term.Count).EndObject();
    }
    w.EndArray();
  }
  if (!NumericRanges.empty()) {
    w.Key("numeric_ranges").BeginArray();
    for (const auto& range : NumericRanges) {
      w.BeginObject().Key("name").String(range.Name);
      // An absent bound is omitted, which reads as unbounded.
      if (range.Min) w.Key("min").Double(*range.Min);
      if (range.Max) w.Key("max").Double(*range.Max);
      w.Key("count").Uint(range.Count).EndObject();
    }
    w.EndArray();
  }
  if (!DateRanges.empty()) {
    w.Key("date_ranges").BeginArray();
    for (const auto& range : DateRanges) {
      w.BeginObject().Key("name").String(range.Name);
      if (range.Start) w.Key("start").String(*range.Start);
      if (range.End) w.Key("end").String(*range.End);
      w.Key("count").Uint(range.Count).EndObject();
    }
    w.EndArray();
  }
  w.EndObject();
}

void FacetResults::Merge(const FacetResults& other) {
  for (const auto& [name, result] : other.results_) {
    auto it = results_.find(name);
    if (it == results_.end()) {
      // A facet present only in `other` is copied over unchanged.
      results_.emplace(name, result);
    } else {
      it->second.Merge(result);
    }
  }
}

void FacetResults::Fixup(std::string_view name, int size) {
  // An unknown name is ignored.
  if (auto it = results_.find(name); it != results_.end()) it->second.Fixup(size);
}

const FacetResult* FacetResults::Find(std::string_view name) const {
  auto it = results_.find(name);
  return it == results_.end() ? nullptr : &it->second;
}

void FacetResults::WriteJson(JsonWriter& w) const {
  w.BeginObject();
  for (const auto& [name, result] : results_) {
    w.Key(name);
    result.WriteJson(w);
  }
  w.EndObject();
}

}  // namespace nimbo::search
