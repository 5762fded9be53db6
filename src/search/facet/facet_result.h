#pragma once
// What one facet reports: its top entries (terms, numeric ranges or date
// ranges), how many values were counted, how many hits had none, and how
// many counted values fell outside the entries returned. Results of several
// indexes merge into one and are then trimmed again with Fixup.
//
// Plain values: copyable, no sharing, not synchronised.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo {
class JsonWriter;
}

namespace nimbo::search {

struct TermFacet {
  std::string Term;
  uint64_t Count = 0;
};

struct NumericRangeFacet {
  std::string Name;
  std::optional<double> Min;
  std::optional<double> Max;
  uint64_t Count = 0;

  // Ranges are the same range when their bounds are (the name is not
  // compared: indexes may name one range differently).
  bool SameRange(const NumericRangeFacet& other) const { return Min == other.Min && Max == other.Max; }
};

// Bounds as RFC 3339 text; absent means unbounded.
struct DateRangeFacet {
  std::string Name;
  std::optional<std::string> Start;
  std::optional<std::string> End;
  uint64_t Count = 0;

  bool SameRange(const DateRangeFacet& other) const { return Start == other.Start && End == other.End; }
};

struct FacetResult {
  std::string Field;
  // Values counted into any entry, before trimming.
  uint64_t Total = 0;
  // Hits without a value for the field.
  uint64_t Missing = 0;
  // Total minus the counts of the entries kept.
  uint64_t Other = 0;
  // Only one of the lists is used by any one facet.
  std::vector<TermFacet> Terms;
  std::vector<NumericRangeFacet> NumericRanges;
  std::vector<DateRangeFacet> DateRanges;

  // Adds the other's counts: equal entries are summed, new ones appended.
  void Merge(const FacetResult& other);
  // Orders the entries (count descending, then name ascending by bytes)
  // and keeps the first `size`, counting the rest into Other. A negative
  // size keeps none.
  void Fixup(int size);
  // Memory estimate in bytes.
  uint64_t Size() const;
  // {"field","total","missing","other"} then the non-empty entry list.
  void WriteJson(JsonWriter& w) const;
};

// Facet results by facet name.
class FacetResults {
 public:
  using Map = std::map<std::string, FacetResult, std::less<>>;

  void Add(std::string name, FacetResult result) { results_.insert_or_assign(std::move(name), std::move(result)); }
  // Merges per name; a name only in `other` is taken over.
  void Merge(const FacetResults& other);
  // Fixes up the named result, if there is one.
  void Fixup(std::string_view name, int size);

  const Map& Results() const { return results_; }
  const FacetResult* Find(std::string_view name) const;
  bool empty() const { return results_.empty(); }
  // An object from facet name to result, names in sorted order.
  void WriteJson(JsonWriter& w) const;

 private:
  Map results_;
};

}  // namespace nimbo::search
