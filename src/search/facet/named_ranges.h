#pragma once
// The named ranges of a range facet and how many values fell into each.
// `RangeBounds` says which values a range holds (`bool Contains(Value) const`);
// a value counts in every range that holds it, so overlapping ranges each
// count it. Not synchronised: owned by one facet builder.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace nimbo::search {

template <typename RangeBounds>
class NamedRanges {
 public:
  struct Range {
    std::string Name;
    RangeBounds Bounds;
    uint64_t Count = 0;
  };

  // A range added again under the same name replaces the first.
  void Add(std::string name, RangeBounds bounds) {
    auto same = std::find_if(ranges_.begin(), ranges_.end(), [&](const Range& r) { return r.Name == name; });
    if (same != ranges_.end()) {
      *same = Range{std::move(name), std::move(bounds), 0};
    } else {
      ranges_.push_back(Range{std::move(name), std::move(bounds), 0});
    }
  }

  // Counts `value` into every range that holds it; returns how many did.
  template <typename Value>
  uint64_t Count(const Value& value) {
    uint64_t counted = 0;
    for (Range& range : ranges_) {
      if (range.Bounds.Contains(value)) {
        ++range.Count;
        ++counted;
      }
    }
    return counted;
  }

  const std::vector<Range>& Ranges() const { return ranges_; }

  // Memory estimate: per range a string header, its name, a reference and
  // its bounds; per range that counted anything, its count entry.
  uint64_t Size() const {
    constexpr uint64_t kStringHeader = 16;
    constexpr uint64_t kReference = 8;
    uint64_t size = 0;
    for (const Range& range : ranges_) {
      size += kStringHeader + range.Name.size() + kReference + sizeof(RangeBounds);
      if (range.Count != 0) size += kStringHeader + range.Name.size() + sizeof(range.Count);
    }
    return size;
  }

 private:
  std::vector<Range> ranges_;
};

}  // namespace nimbo::search
