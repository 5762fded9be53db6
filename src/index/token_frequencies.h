#pragma once
// The result of analysing one field: for every term, how often it occurs
// and, when term vectors are kept, where.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "util/string_hash.h"

namespace nimbo::index {

struct TokenLocation {
  std::string Field;  // empty until the location is merged into a composite field
  std::vector<uint64_t> ArrayPositions;
  int64_t Start = 0;
  int64_t End = 0;
  int64_t Position = 0;

  uint64_t Size() const;
};

class TokenFreq {
 public:
  TokenFreq() = default;
  explicit TokenFreq(std::string term) : Term(std::move(term)) {}

  std::string Term;
  std::vector<TokenLocation> Locations;

  uint64_t Frequency() const { return frequency_; }
  void SetFrequency(uint64_t frequency) { frequency_ = frequency; }

  uint64_t Size() const;

 private:
  uint64_t frequency_ = 0;
};

class TokenFrequencies {
 public:
  using Map = std::unordered_map<std::string, TokenFreq, StringHash, std::equal_to<>>;

  TokenFrequencies() = default;
  explicit TokenFrequencies(size_t expectedTerms) { map_.reserve(expectedTerms); }

  // The entry of `term`, created empty (frequency 0, no locations) if new.
  TokenFreq& Entry(std::string_view term);
  const TokenFreq* Find(std::string_view term) const;

  // Folds `other` into this map: its locations are relabelled with
  // `remoteField`, then appended to the entry of the same term (whose
  // frequency grows by the other's) or copied into a new entry.
  void MergeAll(std::string_view remoteField, const TokenFrequencies& other);

  size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  Map::const_iterator begin() const { return map_.begin(); }
  Map::const_iterator end() const { return map_.end(); }

  uint64_t Size() const;

 private:
  Map map_;
};

}  // namespace nimbo::index
