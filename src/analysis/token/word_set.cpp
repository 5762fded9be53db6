/*
 * Builds the WordSet's table: each word is hashed once, placed by linear probing into a
 * power-of-two array of slots, and its bytes appended to the one shared buffer that the slots
 * point into by offset.
 */
#include "analysis/token/word_set.h"

#include <algorithm>
#include <bit>

namespace nimbo::analysis::token {

WordSet::WordSet(const TokenMap& words) : count_(words.size()) {
  // Five words give bit_ceil(max(10, 8)) = 16 slots, so an empty slot always remains and probing
  // in Contains always stops.
  slots_.resize(std::bit_ceil(std::max<size_t>(2 * count_, 8)));
  mask_ = slots_.size() - 1;
  words.ForEach([this](std::string_view word) {
    // The full hash is kept in the slot, so Contains compares bytes only when hashes agree.
    const uint64_t h = analysed::TermHash(word);
    size_t i = h & mask_;
    while (slots_[i].length != kEmpty) i = (i + 1) & mask_;
    slots_[i] = Slot{static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(word.size()), h};
    bytes_ += word;
    maxLength_ = std::max(maxLength_, word.size());
  });
}

}  // namespace nimbo::analysis::token
