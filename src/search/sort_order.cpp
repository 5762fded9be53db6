/*
 * Holds the ordered sort keys of one search. It fans visitor terms and per-hit value requests out
 * to each key in key order, so that hit.Sort[x] belongs to key x. It also compares two hits key by
 * key, using cached score and direction flags.
 */
#include "search/sort_order.h"

#include "search/document_match.h"
#include "search/sort_score.h"
#include "util/json_writer.h"

namespace nimbo::search {

SortOrder SortOrder::ByScoreDescending() {
  SortOrder order;
  order.Add(std::make_unique<SortScore>(true));
  return order;
}

SortOrder SortOrder::Copy() const {
  SortOrder copy;
  copy.keys_.reserve(keys_.size());
  for (const auto& key : keys_) copy.keys_.push_back(key->Copy());
  return copy;
}

void SortOrder::Reverse() {
  for (auto& key : keys_) key->Reverse();
}

void SortOrder::Value(DocumentMatch& hit) {
  // Appends one value per key, in key order; Compare reads the values back by that position.
  for (auto& key : keys_) hit.Sort.push_back(key->Value(hit));
}

void SortOrder::UpdateVisitor(std::string_view field, std::string_view term) {
  for (auto& key : keys_) key->UpdateVisitor(field, term);
}

bool SortOrder::RequiresScore() const {
  for (const auto& key : keys_) {
    if (key->RequiresScoring()) return true;
  }
  return false;
}

bool SortOrder::RequiresDocID() const {
  for (const auto& key : keys_) {
    if (key->RequiresDocID()) return true;
  }
  return false;
}

std::vector<std::string> SortOrder::RequiredFields() const {
  std::vector<std::string> fields;
  for (const auto& key : keys_) {
    // Fields are concatenated in key order, and duplicates are kept.
    for (auto& field : key->RequiresFields()) fields.push_back(std::move(field));
  }
  return fields;
}

std::vector<bool> SortOrder::CacheIsScore() const {
  std::vector<bool> flags;
  flags.reserve(keys_.size());
  for (const auto& key : keys_) flags.push_back(key->RequiresScoring());
  return flags;
}

std::vector<bool> SortOrder::CacheDescending() const {
  std::vector<bool> flags;
  flags.reserve(keys_.size());
  for (const auto& key : keys_) flags.push_back(key->Descending());
  return flags;
}

int SortOrder::Compare(const std::vector<bool>& cachedScoring, const std::vector<bool>& cachedDesc,
                       const DocumentMatch& i, const DocumentMatch& j) const {
  for (size_t x = 0; x < keys_.size(); ++x) {
    int c = 0;
    // Score keys compare the numeric Score, not a stored Sort string.
    if (cachedScoring[x]) {
      c = i.Score < j.Score ? -1 : (i.Score > j.Score ? 1 : 0);
    } else {
      // The other keys compare their values bytewise.
      c = i.Sort[x].compare(j.Sort[x]);
    }
    if (c == 0) continue;
    // Any nonzero result becomes -1 or 1 before a descending key negates it.
    c = c < 0 ? -1 : 1;
    return cachedDesc[x] ? -c : c;
  }
  // When every key ties, the lower HitNumber comes first whatever the key directions, so two
  // distinct hits never compare equal unless they share a hit number.
  if (i.HitNumber == j.HitNumber) return 0;
  return i.HitNumber < j.HitNumber ? -1 : 1;
}

void SortOrder::WriteJson(JsonWriter& w) const {
  w.BeginArray();
  for (const auto& key : keys_) key->WriteJson(w);
  w.EndArray();
}

}  // namespace nimbo::search
