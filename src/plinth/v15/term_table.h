#pragma once
// The distinct terms of one field of a build, interned to dense ids: open
// addressing over one arena of term bytes, so that interning allocates
// nothing per term and a lookup touches one slot array. Clear keeps the
// storage for the next build. Not safe for concurrent use.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "analysed/term_hash.h"

namespace nimbo::plinth::v15 {

class TermTable {
 public:
  // A term as stored: where its bytes are in the arena, and its id.
  struct Entry {
    uint32_t offset;
    uint32_t len;
    uint32_t id;
  };

  // The id of `term`, whose Hash() is `h`; a new term gets `id_if_new`.
  // Answers whether it was new. The hash comes from the caller because
  // analysis results already carry it.
  std::pair<uint32_t, bool> Intern(std::string_view term, uint64_t h, uint32_t id_if_new) {
    if ((size_ + 1) * 4 > slots_.size() * 3) Grow();
    const uint32_t tag = Tag(h);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.id == kEmpty) {
        s = {tag, static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(term.size()), id_if_new};
        arena_.insert(arena_.end(), term.begin(), term.end());
        entries_.push_back({s.offset, s.len, id_if_new});
        ++size_;
        return {id_if_new, true};
      }
      if (s.tag == tag && KeyOf(s) == term) return {s.id, false};
    }
  }

  // Starts loading the slot where a lookup of hash `h` begins: callers
  // that know their next terms ahead hide most of the table's cache misses.
  void Prefetch(uint64_t h) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[h & mask_]);
  }

  std::optional<uint32_t> Find(std::string_view term) const {
    if (slots_.empty()) return std::nullopt;
    const uint64_t h = Hash(term);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.id == kEmpty) return std::nullopt;
      if (s.tag == Tag(h) && KeyOf(s) == term) return s.id;
    }
  }

  // The terms in the order they were interned; see Term() for their bytes.
  std::vector<Entry>& entries() { return entries_; }
  // A view of an entry's term, valid until the next Intern or Clear.
  std::string_view Term(const Entry& e) const { return {arena_.data() + e.offset, e.len}; }

  void Clear() {
    for (Slot& s : slots_) s.id = kEmpty;
    arena_.clear();
    entries_.clear();
    size_ = 0;
  }

  // The hash Intern expects: the one analysis results carry.
  static uint64_t Hash(std::string_view term) { return analysed::TermHash(term); }

 private:
  static constexpr uint32_t kEmpty = ~uint32_t{0};
  // Sixteen bytes, so that four share a cache line; the tag (the hash's
  // high half) rules out most non-matching terms without reading the arena.
  struct Slot {
    uint32_t tag = 0;
    uint32_t offset = 0;
    uint32_t len = 0;
    uint32_t id = kEmpty;
  };

  static uint32_t Tag(uint64_t h) { return static_cast<uint32_t>(h >> 32); }
  std::string_view KeyOf(const Slot& s) const { return {arena_.data() + s.offset, s.len}; }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (const Slot& s : old) {
      if (s.id == kEmpty) continue;
      size_t i = Hash(KeyOf(s)) & mask_;
      while (slots_[i].id != kEmpty) i = (i + 1) & mask_;
      slots_[i] = s;
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t size_ = 0;
  std::vector<char> arena_;
  std::vector<Entry> entries_;
};

}  // namespace nimbo::plinth::v15
