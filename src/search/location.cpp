/*
 * Comparison, JSON output and upkeep for term occurrences. Array positions order
 * lexicographically, and Dedupe sorts by that order and then by position before dropping adjacent
 * equals. The writers emit nested objects of field, then term, then a list of locations.
 */
#include "search/location.h"

#include <algorithm>

#include "util/json_writer.h"

namespace nimbo::search {

int CompareArrayPositions(std::span<const uint64_t> a, std::span<const uint64_t> b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  // When the common prefix is equal, the shorter list is lower: [1] against [1,2] gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void Location::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("pos").Uint(Pos).Key("start").Uint(Start).Key("end").Uint(End);
  w.Key("array_positions");
  if (ArrayPositions.empty()) {
    // A value outside any array is written as null rather than an empty list.
    w.Null();
  } else {
    w.BeginArray();
    for (uint64_t p : ArrayPositions) w.Uint(p);
    w.EndArray();
  }
  w.EndObject();
}

uint64_t Location::Size() const { return sizeof(Location) + 8 + 8 * ArrayPositions.size(); }

void Locations::Dedupe() {
  if (size() < 2) return;
  std::sort(begin(), end(), [](const Location& a, const Location& b) {
    const int c = CompareArrayPositions(a.ArrayPositions, b.ArrayPositions);
    return c != 0 ? c < 0 : a.Pos < b.Pos;
  });
  // std::unique drops only neighbours, so the sort must come first. The defaulted == compares all
  // four members, so two locations at one position with different offsets both stay.
  erase(std::unique(begin(), end()), end());
}

void TermLocationMap::AddLocation(std::string_view term, const Location& location) {
  auto it = find(term);
  // The term is copied into a new key only on first sight. find takes the string_view directly
  // through the transparent std::less<>.
  if (it == end()) it = emplace(std::string(term), Locations{}).first;
  it->second.push_back(location);
}

void WriteJson(JsonWriter& w, const FieldTermLocationMap& locations) {
  w.BeginObject();
  for (const auto& [field, terms] : locations) {
    w.Key(field).BeginObject();
    for (const auto& [term, list] : terms) {
      w.Key(term).BeginArray();
      for (const auto& location : list) location.WriteJson(w);
      w.EndArray();
    }
    w.EndObject();
  }
  w.EndObject();
}

}  // namespace nimbo::search
