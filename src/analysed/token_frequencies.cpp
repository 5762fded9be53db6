/*
 * Stores one field's analysis in flat arrays: an open-addressing table (slots_) maps each term,
 * through its TermHash, to a dense entry index, and each entry chains runs of its locations in
 * locations_. A location holds its field name and array positions as 1-based references into small
 * shared tables, and equal values are merged only when they repeat the last value added.
 * AppendLocations adds one run per call; AppendLocationsGrouped fills every entry's run in one
 * counting-sort pass through PlaceRuns; MergeAll copies another object's terms and locations under
 * one field reference. TokenFreq and TokenLocation views are rebuilt from these arrays on every
 * access.
 */
#include "analysed/token_frequencies.h"

#include <algorithm>

#include "analysed/size_constants.h"
#include "analysed/term_hash.h"

namespace nimbo::analysed {
namespace {

// Size estimate per location; TokenLocation::Size adds 8 bytes per array position.
constexpr uint64_t kTokenLocationOwnSize = kSizeOfString + kSizeOfSlice + 3 * sizeof(int64_t);
constexpr uint64_t kTokenFreqOwnSize = kSizeOfSlice + kSizeOfSlice + sizeof(uint64_t);
// A power of two, so hash & mask picks a slot.
constexpr size_t kMinSlots = 16;

}  // namespace

uint64_t TokenLocation::Size() const { return kTokenLocationOwnSize + kSizeOfUint64 * ArrayPositions.size(); }

uint64_t TokenFreq::Size() const {
  uint64_t size = kTokenFreqOwnSize + Term.size();
  for (const TokenLocation location : Locations) size += location.Size();
  return size;
}

TokenFrequencies::TokenFrequencies(size_t expectedTerms, size_t expectedTermBytes) {
  entries_.reserve(expectedTerms);
  arena_.reserve(expectedTermBytes);
  // The smallest power of two from 16 up that keeps expectedTerms under 3/4 load: 100 terms stops
  // at 256, since 128 × 3 = 384 < 400.
  size_t slots = kMinSlots;
  while (slots * 3 < expectedTerms * 4) slots *= 2;
  slots_.assign(slots, 0);
}

uint64_t TokenFrequencies::Hash(std::string_view term) { return TermHash(term); }

std::optional<uint32_t> TokenFrequencies::Lookup(std::string_view term, uint64_t hash) const {
  // A default-constructed object has no slots; without this check the mask would wrap from 0 - 1.
  if (slots_.empty()) return std::nullopt;
  const size_t mask = slots_.size() - 1;
  // Linear probing ends because load stays below 3/4, which leaves an empty slot to stop at.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint32_t slot = slots_[i];
    if (slot == 0) return std::nullopt;
    const Record& e = entries_[slot - 1];
    if (e.hash == hash && std::string_view(arena_.data() + e.termOffset, e.termLength) == term) return slot - 1;
  }
}

// Reinserts entries in index order into a power-of-two table; the entries themselves stay put, so
// indexes already handed out stay valid.
void TokenFrequencies::Rehash(size_t slots) {
  slots_.assign(slots, 0);
  const size_t mask = slots - 1;
  for (uint32_t id = 0; id < entries_.size(); ++id) {
    size_t i = entries_[id].hash & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = id + 1;
  }
}

uint32_t TokenFrequencies::FindOrInsert(std::string_view term, uint64_t hash) {
  // Load stays below 3/4 so that probe runs stay short. Growing first lets
  // one probe both look the term up and mark where a new one goes.
  if ((entries_.size() + 1) * 4 > slots_.size() * 3) Rehash(std::max(kMinSlots, slots_.size() * 2));
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  // The grow step has already run, so the first empty slot reached is where a new term goes.
  for (; slots_[i] != 0; i = (i + 1) & mask) {
    const uint32_t id = slots_[i] - 1;
    const Record& e = entries_[id];
    if (e.hash == hash && std::string_view(arena_.data() + e.termOffset, e.termLength) == term) return id;
  }
  const auto id = static_cast<uint32_t>(entries_.size());
  // A new entry has frequency 0 and no runs; the term bytes are copied into the arena, so the
  // caller's view need not outlive the call.
  entries_.push_back({static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(term.size()), hash, 0, kNone,
                      kNone, 0});
  arena_.append(term);
  slots_[i] = id + 1;
  return id;
}

uint32_t TokenFrequencies::Entry(std::string_view term) { return FindOrInsert(term, Hash(term)); }

uint32_t TokenFrequencies::FieldRef(std::string_view field) {
  // An empty name is reference 0, meaning none.
  if (field.empty()) return 0;
  // Only the last name is compared: "a", "b", "a" add three rows and give references 1, 2, 3.
  if (fields_.empty() || fields_.back() != field) fields_.emplace_back(field);
  return static_cast<uint32_t>(fields_.size());
}

uint32_t TokenFrequencies::ArrayPositionsRef(std::span<const uint64_t> positions) {
  if (positions.empty()) return 0;
  if (!position_lists_.empty()) {
    const auto [begin, length] = position_lists_.back();
    if (std::ranges::equal(std::span(positions_).subspan(begin, length), positions)) {
      return static_cast<uint32_t>(position_lists_.size());
    }
  }
  position_lists_.emplace_back(static_cast<uint32_t>(positions_.size()), static_cast<uint32_t>(positions.size()));
  positions_.insert(positions_.end(), positions.begin(), positions.end());
  return static_cast<uint32_t>(position_lists_.size());
}

TokenFrequencies::StoredLocation TokenFrequencies::Store(const TokenLocation& l) {
  return {l.Start, l.End, l.Position, FieldRef(l.Field), ArrayPositionsRef(l.ArrayPositions)};
}

TokenLocation TokenFrequencies::View(const StoredLocation& l) const {
  TokenLocation view{.Start = l.start, .End = l.end, .Position = l.position};
  if (l.field != 0) view.Field = fields_[l.field - 1];
  if (l.arrayPositions != 0) {
    const auto [begin, length] = position_lists_[l.arrayPositions - 1];
    view.ArrayPositions = std::span(positions_).subspan(begin, length);
  }
  return view;
}

void TokenFrequencies::LinkRun(Record& e, uint32_t begin, uint32_t count) {
  e.locationCount += count;
  if (e.lastRun != kNone) {
    Run& last = runs_[e.lastRun];
    // A new block that starts where the last run ends, e.g. begin 13 after a run at 10 with count
    // 3, extends that run.
    if (last.begin + last.count == begin) {
      // Locations appended right after the entry's last run extend it.
      last.count += count;
      return;
    }
    // Otherwise a new run is chained after the last one, or becomes the first run when the entry
    // has none.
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
  for (const TokenLocation& l : locations) locations_.push_back(Store(l));
  LinkRun(entries_[entry], begin, static_cast<uint32_t>(locations.size()));
}

std::vector<uint32_t> TokenFrequencies::PlaceRuns(std::span<const uint32_t> entries) {
  // Count, then place each entry's run; the caller fills the runs in
  // input order.
  std::vector<uint32_t> next(entries_.size(), 0);
  for (uint32_t e : entries) ++next[e];
  auto at = static_cast<uint32_t>(locations_.size());
  // Gives each entry a contiguous block in index order: entries [2, 0, 2] with L locations stored
  // give entry 0 slot L and entry 2 slots L+1 and L+2, and next then holds L and L+1.
  for (uint32_t e = 0; e < next.size(); ++e) {
    const uint32_t count = next[e];
    if (count == 0) continue;
    LinkRun(entries_[e], at, count);
    next[e] = at;
    at += count;
  }
  // The new slots are zero-filled placeholders that the caller overwrites.
  locations_.resize(at);
  return next;
}

TokenFreq TokenFrequencies::At(uint32_t entry) const {
  const Record& e = entries_[entry];
  return TokenFreq(std::string_view(arena_.data() + e.termOffset, e.termLength),
                   TokenLocations(this, e.firstRun, e.locationCount), e.frequency, e.hash);
}

std::optional<TokenFreq> TokenFrequencies::Find(std::string_view term) const {
  auto found = Lookup(term, Hash(term));
  if (!found) return std::nullopt;
  return At(*found);
}

void TokenFrequencies::MergeAll(std::string_view remoteField, const TokenFrequencies& other) {
  const uint32_t field = FieldRef(remoteField);
  // The other's array-position lists, re-referenced into ours on first use.
  std::vector<uint32_t> positions(other.position_lists_.size() + 1, kNone);
  positions[0] = 0;
  for (uint32_t o = 0; o < other.entries_.size(); ++o) {
    const Record& theirs = other.entries_[o];
    const std::string_view term(other.arena_.data() + theirs.termOffset, theirs.termLength);
    // Reuses the other object's stored hash instead of hashing the term again.
    const uint32_t mine = FindOrInsert(term, theirs.hash);
    entries_[mine].frequency += theirs.frequency;
    if (theirs.locationCount == 0) continue;
    const auto begin = static_cast<uint32_t>(locations_.size());
    for (uint32_t run = theirs.firstRun; run != kNone; run = other.runs_[run].next) {
      const Run& r = other.runs_[run];
      for (uint32_t i = r.begin; i < r.begin + r.count; ++i) {
        StoredLocation l = other.locations_[i];
        uint32_t& ref = positions[l.arrayPositions];
        // Each of the other's lists is copied at most once per merge, then reused through
        // positions.
        if (ref == kNone) ref = ArrayPositionsRef(other.View(l).ArrayPositions);
        // Every merged location gets the remoteField reference, replacing any name it had.
        l.field = field;
        l.arrayPositions = ref;
        locations_.push_back(l);
      }
    }
    // The other's locations for this term were appended contiguously from begin, so they link as
    // one run.
    LinkRun(entries_[mine], begin, theirs.locationCount);
  }
}

uint64_t TokenFrequencies::Size() const {
  // Per entry, a string and a pointer, plus each term's bytes and its TokenFreq::Size.
  uint64_t size = kSizeOfMap + entries_.size() * (kSizeOfString + kSizeOfPtr);
  for (const TokenFreq freq : *this) size += freq.Term.size() + freq.Size();
  return size;
}

}  // namespace nimbo::analysed
