#pragma once
// The result of analysing one field: for every distinct term, how often it
// occurs and, when term vectors are kept, where.
//
// Everything lives in a few flat arrays owned by the object: term bytes in
// one arena, one record per term, locations in runs. A segment build walks
// hundreds of thousands of these per batch; with a node per term and a
// string per location that walk was a cache miss per step and the larger
// part of the build.

#include <cstdint>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbo::index {

struct TokenLocation {
  int64_t Start = 0;
  int64_t End = 0;
  int64_t Position = 0;
  // References into the tables of the TokenFrequencies that holds the
  // location: the field it came from when it was folded into a composite
  // field (0: the analysed field itself), and its array positions (0: none).
  uint32_t FieldRef = 0;
  uint32_t ArrayPositionsRef = 0;
};

class TokenFrequencies {
 public:
  // The locations of one term, in the order they were added.
  class Locations {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = TokenLocation;
      using difference_type = std::ptrdiff_t;
      using pointer = const TokenLocation*;
      using reference = const TokenLocation&;

      iterator() = default;
      const TokenLocation& operator*() const { return owner_->locations_[at_]; }
      const TokenLocation* operator->() const { return &owner_->locations_[at_]; }
      iterator& operator++() {
        if (++at_ == end_) Enter(owner_->runs_[run_].next);
        return *this;
      }
      iterator operator++(int) {
        iterator was = *this;
        ++*this;
        return was;
      }
      bool operator==(const iterator& o) const { return run_ == o.run_ && at_ == o.at_; }

     private:
      friend class Locations;
      iterator(const TokenFrequencies* owner, uint32_t run) : owner_(owner) { Enter(run); }
      void Enter(uint32_t run) {
        run_ = run;
        if (run == kNone) {
          at_ = end_ = 0;
          return;
        }
        at_ = owner_->runs_[run].begin;
        end_ = at_ + owner_->runs_[run].count;
      }

      const TokenFrequencies* owner_ = nullptr;
      uint32_t run_ = kNone;
      uint32_t at_ = 0;
      uint32_t end_ = 0;
    };

    iterator begin() const { return iterator(owner_, first_run_); }
    iterator end() const { return iterator(owner_, kNone); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The i-th location; walks the runs, so meant for tests and small lists.
    const TokenLocation& operator[](size_t i) const {
      auto it = begin();
      std::advance(it, static_cast<std::ptrdiff_t>(i));
      return *it;
    }

   private:
    friend class TokenFrequencies;
    Locations(const TokenFrequencies* owner, uint32_t first_run, size_t size)
        : owner_(owner), first_run_(first_run), size_(size) {}

    const TokenFrequencies* owner_;
    uint32_t first_run_;
    size_t size_;
  };

  // One distinct term; a view valid until the object changes.
  struct Term {
    std::string_view text;
    // std::hash<std::string_view> of text, so consumers that intern the
    // term again need not rehash it.
    uint64_t hash;
    uint64_t frequency;
    Locations locations;
  };

  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Term;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    Term operator*() const { return owner_->TermAt(at_); }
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
  explicit TokenFrequencies(size_t expectedTerms);

  // The index of `term`'s entry, created with frequency 0 and no
  // locations if new. Indexes are dense, in order of first appearance.
  uint32_t Intern(std::string_view term);
  void AddFrequency(uint32_t entry, uint64_t n) { entries_[entry].frequency += n; }
  // Appends locations to an entry. Their references must come from this
  // object's tables (FieldRef, ArrayPositionsRef below).
  void AppendLocations(uint32_t entry, std::span<const TokenLocation> locations);
  // Appends locations[i] to entry entries[i] for every i, keeping their
  // order within each entry: one run per entry touched, in one pass.
  void AppendLocationsGrouped(std::span<const uint32_t> entries, std::span<const TokenLocation> locations);

  // References for new locations; repeating the last value returns the
  // last reference without growing the tables.
  uint32_t FieldRef(std::string_view field);
  uint32_t ArrayPositionsRef(std::span<const uint64_t> positions);
  // What a location's references stand for.
  std::string_view FieldOf(const TokenLocation& location) const {
    return location.FieldRef == 0 ? std::string_view() : std::string_view(fields_[location.FieldRef - 1]);
  }
  std::span<const uint64_t> ArrayPositionsOf(const TokenLocation& location) const;
  // How many field references there are; valid ones are 1..FieldRefCount().
  uint32_t FieldRefCount() const { return static_cast<uint32_t>(fields_.size()); }
  std::string_view FieldAt(uint32_t ref) const { return fields_[ref - 1]; }

  std::optional<Term> Find(std::string_view term) const;

  // Folds `other` into this object: its locations are relabelled with
  // `remoteField` and appended to the entry of the same term, whose
  // frequency grows by the other's (the entry is created if new).
  void MergeAll(std::string_view remoteField, const TokenFrequencies& other);

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, static_cast<uint32_t>(entries_.size())); }
  Term TermAt(uint32_t entry) const;

  // Estimated memory in bytes.
  uint64_t Size() const;

 private:
  static constexpr uint32_t kNone = ~uint32_t{0};

  // A stretch of one term's locations in locations_; runs of a term are
  // chained in the order they were appended.
  struct Run {
    uint32_t begin;
    uint32_t count;
    uint32_t next;
  };

  struct Entry {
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
  uint32_t Insert(std::string_view term, uint64_t hash);
  void Rehash(size_t slots);
  void LinkRun(Entry& e, uint32_t begin, uint32_t count);

  std::string arena_;
  std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // entry index + 1; 0 is empty
  std::vector<Run> runs_;
  std::vector<TokenLocation> locations_;
  std::vector<std::string> fields_;
  std::vector<uint64_t> array_positions_;
  std::vector<std::pair<uint32_t, uint32_t>> array_position_lists_;  // [begin, length) in array_positions_
};

}  // namespace nimbo::index
