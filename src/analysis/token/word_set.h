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

#include "analysis/token_map.h"

namespace nimbo::analysis::token {

// Eight bytes per round with one multiply: stop words are short, so most
// take a single round.
inline uint64_t HashWord(std::string_view word) {
  auto mix = [](uint64_t x) {
    x *= 0x9E3779B97F4A7C15ull;
    return x ^ (x >> 29);
  };
  uint64_t h = word.size();
  size_t i = 0;
  for (; i + 8 <= word.size(); i += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, word.data() + i, 8);
    h = mix(h ^ chunk);
  }
  if (i < word.size()) {
    // Byte by byte: a memcpy of variable length would be a library call.
    uint64_t chunk = 0;
    for (size_t k = 0; i + k < word.size(); ++k) {
      chunk |= uint64_t{static_cast<unsigned char>(word[i + k])} << (8 * k);
    }
    h = mix(h ^ chunk);
  }
  return h;
}

class WordSet {
 public:
  explicit WordSet(const TokenMap& words);

  bool Contains(std::string_view word) const {
    if (word.size() > maxLength_) return false;
    const uint64_t h = HashWord(word);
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
