#pragma once
// The order of a search's hits: a list of sort keys, compared one after
// the other, with the order in which the collector saw the hits as the
// final tie-break. A SortOrder owns its keys; it is movable, and Copy()
// makes an independent one (keys gather per-hit state, so two searches
// never share one). One search, one thread.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_sort.h"

namespace nimbo {
class JsonWriter;
}

namespace nimbo::search {

struct DocumentMatch;

class SortOrder {
 public:
  SortOrder() = default;
  explicit SortOrder(std::vector<std::unique_ptr<SearchSort>> keys) : keys_(std::move(keys)) {}
  SortOrder(SortOrder&&) noexcept = default;
  SortOrder& operator=(SortOrder&&) noexcept = default;

  // The request default: one key, score, descending.
  static SortOrder ByScoreDescending();

  SortOrder Copy() const;
  void Add(std::unique_ptr<SearchSort> key) { keys_.push_back(std::move(key)); }
  // Reverses every key, for paging backwards.
  void Reverse();

  // Appends each key's value to hit.Sort.
  void Value(DocumentMatch& hit);
  // Hands one doc-value term of the current hit to every key.
  void UpdateVisitor(std::string_view field, std::string_view term);

  bool RequiresScore() const;
  bool RequiresDocID() const;
  // Every key's fields in key order, repeats kept.
  std::vector<std::string> RequiredFields() const;
  // Per key: is it the score key, is it descending. Computed once per
  // search and handed to Compare for every comparison.
  std::vector<bool> CacheIsScore() const;
  std::vector<bool> CacheDescending() const;

  // -1, 0 or 1 as `i` sorts before, with or after `j`. Score keys compare
  // the hits' scores, the others their sort values byte by byte; the first
  // difference decides (negated for a descending key), then the lower
  // HitNumber. REQUIRES: both hits carry one sort value per key and the
  // flags come from this order's Cache* calls.
  int Compare(const std::vector<bool>& cachedScoring, const std::vector<bool>& cachedDesc, const DocumentMatch& i,
              const DocumentMatch& j) const;

  size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  const SearchSort& operator[](size_t k) const { return *keys_[k]; }
  SearchSort& operator[](size_t k) { return *keys_[k]; }
  std::span<const std::unique_ptr<SearchSort>> keys() const { return keys_; }

  // The JSON array of the keys' written forms.
  void WriteJson(JsonWriter& w) const;

 private:
  std::vector<std::unique_ptr<SearchSort>> keys_;
};

}  // namespace nimbo::search
