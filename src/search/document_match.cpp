/*
 * Manages a hit through its life. AddFieldValue gathers stored field values, and Complete folds
 * the occurrences gathered while scoring into the per-field, per-term Locations map. Reset clears
 * the hit so its pool can hand it out again with some storage kept. Size estimates memory,
 * WriteJson writes the response form, and MergeFieldTermLocations copies the occurrences of
 * several hits into one list. AddFieldValue and Reset share listFields_, which names the Fields
 * entries this hit turned into lists, so it has to be emptied whenever Fields is.
 */
#include "search/document_match.h"

#include <boost/json/array.hpp>
#include <fmt/format.h>

#include "util/json_writer.h"

namespace nimbo::search {

void DocumentMatch::AddFieldValue(std::string_view name, boost::json::value value) {
  auto it = Fields.find(name);
  if (it == Fields.end()) {
    Fields.emplace(std::string(name), std::move(value));
    return;
  }
  // The entry turns into a list on its second value only: a first value
  // that is itself a list (a geo point) is one value, not a list of them.
  auto& entry = it->second;
  // Example: a geo point [1,2] added first is stored as is. A second value [3,4] finds an array
  // whose name is not in listFields_, so it falls through and the entry becomes [[1,2],[3,4]]. A
  // third value is then appended here.
  if (auto* list = entry.if_array(); list != nullptr && listFields_.contains(name)) {
    list->push_back(std::move(value));
    return;
  }
  boost::json::array both;
  both.push_back(std::move(entry));
  both.push_back(std::move(value));
  entry = std::move(both);
  // Recording the name is what makes a third and later value append rather than nest the list
  // again.
  listFields_.insert(std::string(name));
}

void DocumentMatch::Reset() {
  Index.clear();
  ID.clear();
  IndexInternalID.clear();
  Score = 0;
  Expl.reset();
  // Most hits come back without locations, fragments or fields (every hit
  // a collector turns away does): skip clearing what is already empty.
  if (!Locations.empty()) Locations.clear();
  if (!Fragments.empty()) Fragments.clear();
  Sort.clear();
  // listFields_ only names entries of Fields, so when Fields is already empty there is nothing in
  // it to clear.
  if (!Fields.empty()) {
    Fields.clear();
    listFields_.clear();
  }
  HitNumber = 0;
  if (!FieldTermLocations.empty()) {
    // The list's slots and their array-position vectors are kept for reuse, so each entry's
    // positions are emptied by hand before the list itself is cleared.
    for (auto& entry : FieldTermLocations) entry.Location.ArrayPositions.clear();
    FieldTermLocations.Clear();
  }
}

void DocumentMatch::Complete() {
  if (FieldTermLocations.empty()) return;
  bool needsDedupe = false;
  TermLocationMap* terms = nullptr;
  const std::string* lastField = nullptr;
  for (auto& entry : FieldTermLocations) {
    // Runs of entries for the same field reuse the map found last, so the field map is searched
    // only when the field changes.
    if (lastField == nullptr || *lastField != entry.Field) {
      auto it = Locations.find(entry.Field);
      if (it == Locations.end()) it = Locations.emplace(entry.Field, TermLocationMap{}).first;
      terms = &it->second;
      lastField = &entry.Field;
    }
    auto termIt = terms->find(entry.Term);
    if (termIt == terms->end()) termIt = terms->emplace(entry.Term, search::Locations{}).first;
    auto& list = termIt->second;
    // Once one entry arrives at or before the last location of its term, the lists may be out of
    // order or repeat a location. For example, Pos 3 after Pos 3 in equal array positions gives c
    // == 0 with 3 <= 3. After the first such entry the check stops.
    if (!needsDedupe && !list.empty()) {
      const auto& last = list.back();
      const int c = CompareArrayPositions(entry.Location.ArrayPositions, last.ArrayPositions);
      needsDedupe = c < 0 || (c == 0 && entry.Location.Pos <= last.Pos);
    }
    list.push_back(entry.Location);
    // The location now lives in Locations, so the slot's positions are dropped and the slot keeps
    // only its storage.
    entry.Location.ArrayPositions.clear();
  }
  // One out-of-order entry is enough to deduplicate every list of every field.
  if (needsDedupe) {
    for (auto& [field, termMap] : Locations) {
      for (auto& [term, list] : termMap) list.Dedupe();
    }
  }
  FieldTermLocations.Clear();
}

std::string DocumentMatch::String() const { return fmt::format("[{}-{:f}]", IndexInternalID, Score); }

// Rough estimate: 8 bytes per reference, 16 per string header and 24 per list header. Field values
// count as one reference each, without their contents.
uint64_t DocumentMatch::Size() const {
  constexpr uint64_t kReference = 8;
  constexpr uint64_t kStringHeader = 16;
  constexpr uint64_t kListHeader = 24;
  uint64_t size = kReference + sizeof(DocumentMatch) + Index.size() + ID.size() + IndexInternalID.size();
  if (Expl) size += Expl->Size();
  for (const auto& [field, terms] : Locations) {
    size += kStringHeader + field.size();
    for (const auto& [term, list] : terms) {
      size += kStringHeader + term.size() + kListHeader;
      for (const auto& location : list) size += kReference + sizeof(Location) + 8 * location.ArrayPositions.size();
    }
  }
  for (const auto& [field, fragments] : Fragments) {
    size += field.size() + kStringHeader + kListHeader;
    for (const auto& fragment : fragments) size += kStringHeader + fragment.size();
  }
  for (const auto& value : Sort) size += kStringHeader + value.size();
  for (const auto& [name, value] : Fields) size += kStringHeader + name.size() + kReference;
  return size;
}

void DocumentMatch::WriteJson(JsonWriter& w) const {
  w.BeginObject();
  if (!Index.empty()) w.Key("index").String(Index);
  // "id" and "score" are written even when the ID was never looked up.
  w.Key("id").String(ID).Key("score").Double(Score);
  if (Expl) {
    w.Key("explanation");
    Expl->WriteJson(w);
  }
  if (!Locations.empty()) {
    w.Key("locations");
    search::WriteJson(w, Locations);
  }
  if (!Fragments.empty()) {
    w.Key("fragments").BeginObject();
    for (const auto& [field, fragments] : Fragments) {
      w.Key(field).BeginArray();
      for (const auto& fragment : fragments) w.String(fragment);
      w.EndArray();
    }
    w.EndObject();
  }
  if (!Sort.empty()) {
    w.Key("sort").BeginArray();
    for (const auto& value : Sort) w.String(value);
    w.EndArray();
  }
  if (!Fields.empty()) {
    w.Key("fields").BeginObject();
    for (const auto& [name, value] : Fields) w.Key(name).Value(value);
    w.EndObject();
  }
  w.EndObject();
}

void MergeFieldTermLocations(FieldTermLocationList& dest, std::span<DocumentMatch* const> hits) {
  // The total is summed first so that `dest` is reserved once rather than grown per hit.
  size_t total = dest.size();
  for (const DocumentMatch* hit : hits) total += hit->FieldTermLocations.size();
  dest.Reserve(total);
  for (const DocumentMatch* hit : hits) {
    for (const auto& entry : hit->FieldTermLocations) {
      auto& copy = dest.Add();
      copy.Field = entry.Field;
      copy.Term = entry.Term;
      copy.Location.Pos = entry.Location.Pos;
      copy.Location.Start = entry.Location.Start;
      copy.Location.End = entry.Location.End;
      // Assigning into the slot's vector reuses whatever capacity that slot already has.
      copy.Location.ArrayPositions.assign(entry.Location.ArrayPositions.begin(),
                                          entry.Location.ArrayPositions.end());
    }
  }
}

}  // namespace nimbo::search
