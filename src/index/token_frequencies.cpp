/*
 * Stores a field's analysed terms in flat arrays. A string arena holds the term bytes, entries_
 * holds one record per term, and slots_ is a linear-probing hash table whose slots hold entry
 * index + 1. Every location sits in one shared locations_ vector, and each entry chains its own
 * stretches of it through runs_. Field names and array-position lists are kept in side tables that
 * locations reference 1-based, with 0 meaning none. The Term views returned by TermAt and Find
 * point into these arrays.
 */
#include "index/token_frequencies.h"

#include <algorithm>
#include <functional>

#include "index/size_constants.h"

namespace nimbo::index {
namespace {

constexpr size_t kMinSlots = 16;

}  // namespace

TokenFrequencies::TokenFrequencies(size_t expectedTerms) {
  entries_.reserve(expectedTerms);
  // Doubles from 16 until expectedTerms fits under 3/4 load, keeping a power of two. For 100
  // terms, 128*3 = 384 < 400, so the table gets 256 slots.
  size_t slots = kMinSlots;
  while (slots * 3 < expectedTerms * 4) slots *= 2;
  slots_.assign(slots, 0);
}

uint64_t TokenFrequencies::Hash(std::string_view term) { return std::hash<std::string_view>{}(term); }

std::optional<uint32_t> TokenFrequencies::Lookup(std::string_view term, uint64_t hash) const {
  // A default-constructed object has no slots until its first Insert.
  if (slots_.empty()) return std::nullopt;
  const size_t mask = slots_.size() - 1;
  // The mask works because slot counts are powers of two. The probe ends because Insert keeps at
  // least a quarter of the slots empty.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t slot = slots_[i];
    if (slot == 0) return std::nullopt;
    const Entry& e = entries_[slot - 1];
    if (e.hash == hash && std::string_view(arena_.data() + e.termOffset, e.termLength) == term) return slot - 1;
  }
}

// Rebuilds the table from entries_ alone, reusing each stored hash instead of hashing the term
// again.
void TokenFrequencies::Rehash(size_t slots) {
  slots_.assign(slots, 0);
  const size_t mask = slots - 1;
  for (uint32_t id = 0; id < entries_.size(); ++id) {
    size_t i = entries_[id].hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = id + 1;
  }
}

// Growth happens before the new entry is placed. With 16 slots, the 13th entry triggers it (13*4 =
// 52 > 48), and an empty table goes straight to 16 slots.
uint32_t TokenFrequencies::Insert(std::string_view term, uint64_t hash) {
  // Load stays below 3/4 so that probe runs stay short.
  if ((entries_.size() + 1) * 4 > slots_.size() * 3) Rehash(std::max(kMinSlots, slots_.size() * 2));
  const auto id = static_cast<uint32_t>(entries_.size());
  entries_.push_back({static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(term.size()), hash, 0, kNone,
                      kNone, 0});
  arena_.append(term);
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = id + 1;
  return id;
}

uint32_t TokenFrequencies::Intern(std::string_view term) {
  const uint64_t hash = Hash(term);
  if (auto found = Lookup(term, hash)) return *found;
  return Insert(term, hash);
}

// Adds the count to the entry's total, then either extends the tail run or chains a new run from
// the tail or from firstRun.
void TokenFrequencies::LinkRun(Entry& e, uint32_t begin, uint32_t count) {
  e.locationCount += count;
  if (e.lastRun != kNone) {
    Run& last = runs_[e.lastRun];
    if (last.begin + last.count == begin) {
      // Locations appended right after the entry's last run extend it.
      last.count += count;
      return;
    }
    last.next = static_cast<uint32_t>(runs_.size());
  } else {
    e.firstRun = static_cast<uint32_t>(runs_.size());
  }
  e.lastRun = static_cast<uint32_t>(runs_.size());
  runs_.push_back({begin, count, kNone});
}

void TokenFrequencies::AppendLocations(uint32_t entry, std::span<const TokenLocation> locations) {
  if (locations.empty()) return;
  const auto begin = static_cast<uint32_t>(locations_.size());
  locations_.insert(locations_.end(), locations.begin(), locations.end());
  LinkRun(entries_[entry], begin, static_cast<uint32_t>(locations.size()));
}

// Example: entries [2,0,2] arrive with 5 locations already stored. Entry 0 gets a run at 5 and
// entry 2 a run at 6..7, so input 0 goes to 6, input 1 to 5 and input 2 to 7. Afterwards next
// holds each entry's write cursor.
void TokenFrequencies::AppendLocationsGrouped(std::span<const uint32_t> entries,
                                              std::span<const TokenLocation> locations) {
  // A counting sort by entry, written straight into locations_: count,
  // place each entry's run, then fill the runs in input order.
  std::vector<uint32_t> next(entries_.size(), 0);
  for (uint32_t e : entries) ++next[e];
  auto at = static_cast<uint32_t>(locations_.size());
  for (uint32_t e = 0; e < next.size(); ++e) {
    const uint32_t count = next[e];
    if (count == 0) continue;
    LinkRun(entries_[e], at, count);
    next[e] = at;
    at += count;
  }
  locations_.resize(at);
  for (size_t i = 0; i < entries.size(); ++i) locations_[next[entries[i]]++] = locations[i];
}

// An empty name stands for the analysed field itself. Only the most recent name is reused, so
// alternating names add repeats to the table.
uint32_t TokenFrequencies::FieldRef(std::string_view field) {
  if (field.empty()) return 0;
  if (fields_.empty() || fields_.back() != field) fields_.emplace_back(field);
  return static_cast<uint32_t>(fields_.size());
}

// Same scheme as FieldRef: 0 means no positions, otherwise a 1-based list index that is reused
// only when the list equals the last one.
uint32_t TokenFrequencies::ArrayPositionsRef(std::span<const uint64_t> positions) {
  if (positions.empty()) return 0;
  if (!array_position_lists_.empty()) {
    const auto [begin, length] = array_position_lists_.back();
    if (std::ranges::equal(std::span(array_positions_).subspan(begin, length), positions)) {
      return static_cast<uint32_t>(array_position_lists_.size());
    }
  }
  array_position_lists_.emplace_back(static_cast<uint32_t>(array_positions_.size()),
                                     static_cast<uint32_t>(positions.size()));
  array_positions_.insert(array_positions_.end(), positions.begin(), positions.end());
  return static_cast<uint32_t>(array_position_lists_.size());
}

std::span<const uint64_t> TokenFrequencies::ArrayPositionsOf(const TokenLocation& location) const {
  if (location.ArrayPositionsRef == 0) return {};
  const auto [begin, length] = array_position_lists_[location.ArrayPositionsRef - 1];
  return std::span(array_positions_).subspan(begin, length);
}

TokenFrequencies::Term TokenFrequencies::TermAt(uint32_t entry) const {
  const Entry& e = entries_[entry];
  return Term{std::string_view(arena_.data() + e.termOffset, e.termLength), e.hash, e.frequency,
              Locations(this, e.firstRun, e.locationCount)};
}

std::optional<TokenFrequencies::Term> TokenFrequencies::Find(std::string_view term) const {
  auto found = Lookup(term, Hash(term));
  if (!found) return std::nullopt;
  return TermAt(*found);
}

void TokenFrequencies::MergeAll(std::string_view remoteField, const TokenFrequencies& other) {
  const uint32_t field = FieldRef(remoteField);
  // The other's array-position lists, re-referenced into ours on first use.
  std::vector<uint32_t> positions(other.array_position_lists_.size() + 1, kNone);
  // Index 0 maps to 0, and kNone marks a list not yet copied. Each list the other object uses is
  // therefore copied into ours at most once per merge.
  positions[0] = 0;
  for (uint32_t o = 0; o < other.entries_.size(); ++o) {
    const Entry& theirs = other.entries_[o];
    std::string_view text(other.arena_.data() + theirs.termOffset, theirs.termLength);
    auto found = Lookup(text, theirs.hash);
    const uint32_t mine = found ? *found : Insert(text, theirs.hash);
    entries_[mine].frequency += theirs.frequency;
    // The frequency is added even for terms that carry no locations.
    if (theirs.locationCount == 0) continue;
    const auto begin = static_cast<uint32_t>(locations_.size());
    for (const TokenLocation& l : other.TermAt(o).locations) {
      uint32_t& ref = positions[l.ArrayPositionsRef];
      if (ref == kNone) ref = ArrayPositionsRef(other.ArrayPositionsOf(l));
      locations_.push_back(
          TokenLocation{.Start = l.Start, .End = l.End, .Position = l.Position, .FieldRef = field, .ArrayPositionsRef = ref});
    }
    // The term's locations were appended back to back, so one run covers all of them.
    LinkRun(entries_[mine], begin, theirs.locationCount);
  }
}

// Uses capacities rather than sizes, plus fixed per-map and per-string costs.
uint64_t TokenFrequencies::Size() const {
  return kSizeOfMap + arena_.capacity() + entries_.capacity() * sizeof(Entry) +
         slots_.capacity() * sizeof(uint32_t) + runs_.capacity() * sizeof(Run) +
         locations_.capacity() * sizeof(TokenLocation) + fields_.capacity() * kSizeOfString +
         array_positions_.capacity() * kSizeOfUint64 + array_position_lists_.capacity() * 2 * sizeof(uint32_t);
}

}  // namespace nimbo::index
