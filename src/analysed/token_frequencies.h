#pragma once
// The result of analysing one field: for every distinct term, how often it
// occurs and, when term vectors are kept, where.
//
// Everything lives in a few flat arrays owned by the TokenFrequencies: term
// bytes in one arena, one record per term, locations in runs, and the
// field names and array positions that locations share in small tables. A
// segment build walks hundreds of thousands of these per batch; with a
// node per term and a string and a list per location, that walk was a
// cache miss per step and most of the build.
//
// TokenFreq and TokenLocation are views handed out by the TokenFrequencies
// and valid until it changes.

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbo::analysed {

class TokenFrequencies;

struct TokenLocation {
  // The field the location came from once folded into a composite field;
  // empty for the analysed field itself.
  std::string_view Field = {};
  std::span<const uint64_t> ArrayPositions = {};
  int64_t Start = 0;
  int64_t End = 0;
  int64_t Position = 0;

  // Estimated memory in bytes.
  uint64_t Size() const;
};

// One term's locations, in the order they were added.
class TokenLocations {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TokenLocation;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    inline TokenLocation operator*() const;
    inline iterator& operator++();
    iterator operator++(int) {
      iterator was = *this;
      ++*this;
      return was;
    }
    bool operator==(const iterator& o) const { return run_ == o.run_ && at_ == o.at_; }

   private:
    friend class TokenLocations;
    iterator(const TokenFrequencies* owner, uint32_t run) : owner_(owner) { Enter(run); }
    inline void Enter(uint32_t run);

    const TokenFrequencies* owner_ = nullptr;
    uint32_t run_ = ~uint32_t{0};
    uint32_t at_ = 0;
    uint32_t end_ = 0;
  };

  iterator begin() const { return iterator(owner_, first_run_); }
  iterator end() const { return iterator(owner_, ~uint32_t{0}); }
  // Calls `f` with each location in order. Hot loops use it: run by run it
  // keeps its place in registers, where the iterator's comparison with end()
  // goes through memory.
  template <typename F>
  inline void ForEach(F&& f) const;
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The i-th location; walks the runs, so meant for tests and short lists.
  TokenLocation operator[](size_t i) const {
    auto it = begin();
    std::advance(it, static_cast<std::ptrdiff_t>(i));
    return *it;
  }

 private:
  friend class TokenFrequencies;
  TokenLocations(const TokenFrequencies* owner, uint32_t first_run, size_t size)
      : owner_(owner), first_run_(first_run), size_(size) {}

  const TokenFrequencies* owner_;
  uint32_t first_run_;
  size_t size_;
};

// One distinct term.
class TokenFreq {
 public:
  std::string_view Term;
  TokenLocations Locations;

  uint64_t Frequency() const { return frequency_; }
  // TermHash(Term), kept so that consumers that intern the term again need
  // not rehash it.
  uint64_t Hash() const { return hash_; }

  // Estimated memory in bytes.
  uint64_t Size() const;

 private:
  friend class TokenFrequencies;
  TokenFreq(std::string_view term, TokenLocations locations, uint64_t frequency, uint64_t hash)
      : Term(term), Locations(locations), frequency_(frequency), hash_(hash) {}

  uint64_t frequency_;
  uint64_t hash_;
};

class TokenFrequencies {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TokenFreq;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    TokenFreq operator*() const { return owner_->At(at_); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++at_;
      return was;
    }
    bool operator==(const iterator& o) const { return at_ == o.at_; }

   private:
    friend class TokenFrequencies;
    iterator(const TokenFrequencies* owner, uint32_t at) : owner_(owner), at_(at) {}
    const TokenFrequencies* owner_ = nullptr;
    uint32_t at_ = 0;
  };

  TokenFrequencies() = default;
  // Reserves for `expectedTerms` terms of `expectedTermBytes` bytes in all.
  explicit TokenFrequencies(size_t expectedTerms, size_t expectedTermBytes = 0);

  // The index of `term`'s entry, created with frequency 0 and no
  // locations if new. Indexes are dense, in order of first appearance.
  uint32_t Entry(std::string_view term);
  void SetFrequency(uint32_t entry, uint64_t frequency) { entries_[entry].frequency = frequency; }
  void AddFrequency(uint32_t entry, uint64_t n) { entries_[entry].frequency += n; }
  // Appends locations to an entry; their field names and array positions
  // are copied into this object.
  void AppendLocations(uint32_t entry, std::span<const TokenLocation> locations);
  // Appends to entry entries[i] the location `location(i)` for every i,
  // keeping their order within each entry: one run per entry, in one pass.
  // The locations are those of the analysed field itself (no field name)
  // and share `arrayPositions`; `location(i)` returns an object with
  // members Start, End and Position (a token of the stream, typically).
  template <typename LocationAt>
  void AppendLocationsGrouped(std::span<const uint32_t> entries, std::span<const uint64_t> arrayPositions,
                              LocationAt location);

  std::optional<TokenFreq> Find(std::string_view term) const;

  // Folds `other` into this object: its locations are relabelled with
  // `remoteField` and appended to the entry of the same term, whose
  // frequency grows by the other's (the entry is created if new).
  void MergeAll(std::string_view remoteField, const TokenFrequencies& other);

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, static_cast<uint32_t>(entries_.size())); }
  TokenFreq At(uint32_t entry) const;

  // Estimated memory in bytes.
  uint64_t Size() const;

 private:
  friend class TokenLocations;
  friend class TokenLocations::iterator;
  static constexpr uint32_t kNone = ~uint32_t{0};

  // A location as stored: field name and array positions are references
  // into fields_ (0: none, else index + 1) and position_lists_ (likewise).
  struct StoredLocation {
    int64_t start;
    int64_t end;
    int64_t position;
    uint32_t field;
    uint32_t arrayPositions;
  };

  // A stretch of one term's locations in locations_; a term's runs are
  // chained in the order they were appended.
  struct Run {
    uint32_t begin;
    uint32_t count;
    uint32_t next;
  };

  struct Record {
    uint32_t termOffset;
    uint32_t termLength;
    uint64_t hash;
    uint64_t frequency;
    uint32_t firstRun;
    uint32_t lastRun;
    uint32_t locationCount;
  };

  static uint64_t Hash(std::string_view term);
  std::optional<uint32_t> Lookup(std::string_view term, uint64_t hash) const;
  // The entry of `term`, whose Hash() is `hash`, created if new.
  uint32_t FindOrInsert(std::string_view term, uint64_t hash);
  void Rehash(size_t slots);
  void LinkRun(Record& e, uint32_t begin, uint32_t count);
  // AppendLocationsGrouped's counting sort by entry: links each entry's run
  // of the locations to come and returns, by entry, where its run starts;
  // locations_ is grown to hold them.
  std::vector<uint32_t> PlaceRuns(std::span<const uint32_t> entries);
  // References for a location's field and array positions; repeating the
  // last value gives the last reference without growing the tables.
  uint32_t FieldRef(std::string_view field);
  uint32_t ArrayPositionsRef(std::span<const uint64_t> positions);
  StoredLocation Store(const TokenLocation& location);
  TokenLocation View(const StoredLocation& location) const;

  std::string arena_;
  std::vector<Record> entries_;
  std::vector<uint32_t> slots_;  // entry index + 1; 0 is empty
  std::vector<Run> runs_;
  std::vector<StoredLocation> locations_;
  std::vector<std::string> fields_;
  std::vector<uint64_t> positions_;
  std::vector<std::pair<uint32_t, uint32_t>> position_lists_;  // [begin, begin + length) in positions_
};

template <typename LocationAt>
void TokenFrequencies::AppendLocationsGrouped(std::span<const uint32_t> entries,
                                              std::span<const uint64_t> arrayPositions, LocationAt location) {
  if (entries.empty()) return;
  const uint32_t positions = ArrayPositionsRef(arrayPositions);
  std::vector<uint32_t> next = PlaceRuns(entries);
  for (size_t i = 0; i < entries.size(); ++i) {
    const auto& l = location(i);
    locations_[next[entries[i]]++] = StoredLocation{l.Start, l.End, l.Position, 0, positions};
  }
}

TokenLocation TokenLocations::iterator::operator*() const { return owner_->View(owner_->locations_[at_]); }

template <typename F>
void TokenLocations::ForEach(F&& f) const {
  for (uint32_t run = first_run_; run != TokenFrequencies::kNone;) {
    const TokenFrequencies::Run& r = owner_->runs_[run];
    for (uint32_t i = r.begin, end = r.begin + r.count; i < end; ++i) f(owner_->View(owner_->locations_[i]));
    run = r.next;
  }
}

TokenLocations::iterator& TokenLocations::iterator::operator++() {
  if (++at_ == end_) Enter(owner_->runs_[run_].next);
  return *this;
}

void TokenLocations::iterator::Enter(uint32_t run) {
  run_ = run;
  if (run == TokenFrequencies::kNone) {
    at_ = end_ = 0;
    return;
  }
  at_ = owner_->runs_[run].begin;
  end_ = at_ + owner_->runs_[run].count;
}

}  // namespace nimbo::analysed
