#pragma once
// A read-only set of words built from a token map, for the filters that look
// terms or parts of terms up once per token (stop words, articles, keywords,
// compound parts): open addressing over one array of slots with the words
// packed in one buffer, so a lookup hashes the text once and usually touches
// a single cache line, and text longer than every word is rejected without
// hashing (which keeps lookups of growing prefixes of a huge term linear).

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "analysed/term_hash.h"
#include "analysis/token_map.h"

namespace nimbo::analysis::token {

class WordSet {
 public:
  explicit WordSet(const TokenMap& words);

  bool Contains(std::string_view word) const {
    if (word.size() > maxLength_) return false;
    const uint64_t h = analysed::TermHash(word);
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.length == kEmpty) return false;
      if (slot.hash == h && slot.length == word.size() &&
          std::memcmp(bytes_.data() + slot.offset, word.data(), word.size()) == 0) {
        return true;
      }
    }
  }
  size_t size() const { return count_; }
  // Byte length of the longest word.
  size_t MaxLength() const { return maxLength_; }

 private:
  struct Slot {
    uint32_t offset = 0;  // into bytes_
    uint32_t length = kEmpty;
    uint64_t hash = 0;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;

  std::string bytes_;
  std::vector<Slot> slots_;  // size a power of two, at most half full
  size_t mask_ = 0;
  size_t maxLength_ = 0;
  size_t count_ = 0;
};

}  // namespace nimbo::analysis::token
