/*
 * Expands a character automaton into a table of 256 byte transitions per byte state, plus a
 * distance for each byte state. AddState fills a character state's row by lead byte, sending
 * multibyte characters through continuation states that lead to the default successor.
 * AddTransition then gives one explicit character its own byte path, allocating intermediate
 * states only where that path still runs through the shared default chain. Get creates byte states
 * lazily per (character state, level), so AddState must come before AddTransition for the same
 * state. Build moves the tables into the DFA, so it is the last call.
 */
#include "weft/levenshtein/utf8_dfa_builder.h"

#include <algorithm>

#include "weft/utf8/utf8_sequences.h"

namespace nimbo::weft::levenshtein {

Utf8DFABuilder::Utf8DFABuilder(uint32_t max_num_states) : max_num_states_(max_num_states) {
  // Four slots per character state, plus headroom; Get grows the index if a slot lies beyond it.
  index_.assign(2 * size_t{max_num_states} + 100, -1);
}

uint32_t Utf8DFABuilder::Allocate() {
  const uint32_t s = num_states_++;
  // A new byte state starts at distance Atleast(255) with all 256 transitions set to 0, until
  // AddState or Fill overwrites them.
  distances_.push_back(Distance::Atleast(255));
  transitions_.resize(transitions_.size() + 256, 0);
  return s;
}

Result<uint32_t> Utf8DFABuilder::Get(uint32_t state, unsigned k) {
  if (state > max_num_states_) return Fail("State id is larger than maxNumStates");
  // Character state 0 is dead: every byte, continuation or not, stays there.
  if (state == 0) k = 0;
  // Example: character state 3, level 2 lives in slot 3 * 4 + 2 = 14.
  const size_t slot = size_t{state} * 4 + k;
  if (slot >= index_.size()) index_.resize(std::max(index_.size() * 2, slot + 1), -1);
  if (index_[slot] >= 0) return static_cast<uint32_t>(index_[slot]);
  const uint32_t s = Allocate();
  index_[slot] = static_cast<int32_t>(s);
  // Level k first builds level k-1, so asking for level 3 creates the whole chain 3, 2, 1, 0 once;
  // each level sends every byte to the level below.
  if (k > 0) {
    // A continuation state swallows one byte and moves a level down.
    NIMBO_ASSIGN_OR_RETURN(auto lower, Get(state, k - 1));
    Fill(s, lower);
  }
  return s;
}

Status Utf8DFABuilder::AddState(uint32_t state, uint32_t default_successor, Distance distance) {
  NIMBO_ASSIGN_OR_RETURN(auto self, Get(state, 0));
  distances_[self] = distance;
  if (state >= default_of_.size()) default_of_.resize(state + 1, 0);
  default_of_[state] = default_successor;
  uint32_t level[4];
  for (unsigned k = 0; k < 4; ++k) {
    NIMBO_ASSIGN_OR_RETURN(level[k], Get(default_successor, k));
  }
  uint32_t* t = transitions_.data() + size_t{self} * 256;
  // Lead bytes below 0xC0 (ASCII and stray continuation bytes) go straight to the default
  // successor. 0xC0-0xDF still need one byte, 0xE0-0xEF two and 0xF0-0xFF three.
  std::fill(t, t + 0xC0, level[0]);
  std::fill(t + 0xC0, t + 0xE0, level[1]);
  std::fill(t + 0xE0, t + 0xF0, level[2]);
  std::fill(t + 0xF0, t + 0x100, level[3]);
  return {};
}

Status Utf8DFABuilder::AddTransition(uint32_t from, char32_t c, uint32_t to) {
  NIMBO_ASSIGN_OR_RETURN(auto cur, Get(from, 0));
  NIMBO_ASSIGN_OR_RETURN(auto target, Get(to, 0));
  const uint32_t def = default_of_[from];
  uint8_t bytes[4];
  const int n = utf8::EncodeRune(c, bytes);
  uint32_t at = cur;
  // Walks the lead bytes of c's encoding. An entry that still points at the default chain is
  // replaced by a private copy that falls back to the level below, so other characters sharing
  // those lead bytes keep the default. Example: a two-byte character swaps cur's entry for its
  // first byte with a fresh state filled with def's level-0 state, and its second byte then goes
  // to target.
  for (int i = 0; i + 1 < n; ++i) {
    auto default_here = Get(def, static_cast<unsigned>(n - 1 - i));
    auto default_below = Get(def, static_cast<unsigned>(n - 2 - i));
    if (!default_here || !default_below) return Fail("State id is larger than maxNumStates");
    uint32_t next = transitions_[size_t{at} * 256 + bytes[i]];
    if (next == *default_here) {
      next = Allocate();
      Fill(next, *default_below);
      transitions_[size_t{at} * 256 + bytes[i]] = next;
    }
    at = next;
  }
  transitions_[size_t{at} * 256 + bytes[n - 1]] = target;
  return {};
}

Result<DFA> Utf8DFABuilder::Build(uint8_t ed) {
  NIMBO_ASSIGN_OR_RETURN(auto init, Get(initial_state_, 0));
  return DFA(std::move(transitions_), std::move(distances_), init, ed);
}

}  // namespace nimbo::weft::levenshtein
