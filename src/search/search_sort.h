#pragma once
// One key of a sort order. A key turns a hit into one comparison string
// (Value) from the doc values the collector feeds it (UpdateVisitor) or
// from the hit itself; hits then compare by plain byte order of those
// strings, key by key. A key serves one search on one thread; Copy() makes
// an independent key for another search.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo {
class JsonWriter;
}

namespace nimbo::search {

struct DocumentMatch;

// Sort values that place a hit without a value after (HighTerm) or before
// (LowTerm) every real value: real values are prefix-coded numbers or terms,
// which never reach ten 0xFF bytes and never sort below a lone zero byte.
inline constexpr std::string_view HighTerm{"\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 10};
inline constexpr std::string_view LowTerm{"\0", 1};

class SearchSort {
 public:
  virtual ~SearchSort() = default;

  virtual std::unique_ptr<SearchSort> Copy() const = 0;
  virtual bool Descending() const = 0;
  virtual bool RequiresDocID() const = 0;
  // Fields whose doc values the key needs, in order.
  virtual std::vector<std::string> RequiresFields() const = 0;
  virtual bool RequiresScoring() const = 0;
  // Flips the direction, so that the order runs backwards.
  virtual void Reverse() = 0;
  // One doc-value term of the current hit; views are valid only during the
  // call.
  virtual void UpdateVisitor(std::string_view field, std::string_view term) = 0;
  // The hit's comparison string for this key; forgets the terms gathered
  // for the hit.
  virtual std::string Value(const DocumentMatch& hit) = 0;
  // The key as a request writes it: a short string or an object.
  virtual void WriteJson(JsonWriter& w) const = 0;
};

}  // namespace nimbo::search
