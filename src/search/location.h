#pragma once
// Term occurrences of a hit: where each query term was found in which
// field. Searchers gather them as a flat list of FieldTermLocation while
// scoring; DocumentMatch::Complete turns the list into the nested map that
// results carry.

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/reusable_list.h"

namespace nimbo {
class JsonWriter;
}

namespace nimbo::search {

// Positions of a value inside nested arrays of the source document; empty
// when the value is not inside an array.
using ArrayPositions = std::vector<uint64_t>;

// Element by element; at the first difference the smaller element is
// lower; a prefix is lower than the longer list. Returns -1, 0 or 1.
int CompareArrayPositions(std::span<const uint64_t> a, std::span<const uint64_t> b);

struct Location {
  uint64_t Pos = 0;
  uint64_t Start = 0;
  uint64_t End = 0;
  search::ArrayPositions ArrayPositions;

  bool operator==(const Location&) const = default;
  // {"pos":..,"start":..,"end":..,"array_positions":[..] or null}
  void WriteJson(JsonWriter& w) const;
  uint64_t Size() const;
};

// Occurrences of one term in one field, in the order they were gathered.
class Locations : public std::vector<Location> {
 public:
  using std::vector<Location>::vector;
  // Sorted by array positions then position, without repeats (equal in
  // position, offsets and array positions). Lists shorter than two are left
  // as they are.
  void Dedupe();
};

// Ordered maps, so that JSON output is in sorted key order.
class TermLocationMap : public std::map<std::string, Locations, std::less<>> {
 public:
  void AddLocation(std::string_view term, const Location& location);
};
using FieldTermLocationMap = std::map<std::string, TermLocationMap, std::less<>>;
using FieldFragmentMap = std::map<std::string, std::vector<std::string>, std::less<>>;

void WriteJson(JsonWriter& w, const FieldTermLocationMap& locations);

// One occurrence as searchers gather it.
struct FieldTermLocation {
  std::string Field;
  std::string Term;
  search::Location Location;
};

using FieldTermLocationList = ReusableList<FieldTermLocation>;

}  // namespace nimbo::search
