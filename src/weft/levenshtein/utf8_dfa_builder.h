#pragma once
// Expands an automaton over characters into one over UTF-8 bytes. Each
// character state has a default successor taken by every character without
// a transition of its own; the default path absorbs a character's
// continuation bytes through three shared continuation states, and explicit
// characters get intermediate states only for the bytes they need.

#include <cstdint>
#include <vector>

#include "util/error.h"
#include "weft/levenshtein/levenshtein_dfa.h"

namespace nimbo::weft::levenshtein {

class Utf8DFABuilder {
 public:
  // Character states are numbered up to `max_num_states`; state 0 is dead.
  explicit Utf8DFABuilder(uint32_t max_num_states);

  Status AddState(uint32_t state, uint32_t default_successor, Distance distance);
  // REQUIRES: AddState(from, ...) was called.
  Status AddTransition(uint32_t from, char32_t c, uint32_t to);
  void SetInitialState(uint32_t state) { initial_state_ = state; }
  Result<DFA> Build(uint8_t ed);

 private:
  // The byte state filed under character state `state`, slot k: 0 is the
  // state itself, 1 to 3 the continuation states leading to it.
  Result<uint32_t> Get(uint32_t state, unsigned k);
  uint32_t Allocate();
  void Fill(uint32_t byte_state, uint32_t target) {
    std::fill_n(transitions_.begin() + size_t{byte_state} * 256, 256, target);
  }

  std::vector<int32_t> index_;  // state * 4 + k -> byte state, -1 unassigned
  std::vector<Distance> distances_;
  std::vector<uint32_t> transitions_;
  std::vector<uint32_t> default_of_;  // character state -> default successor
  uint32_t initial_state_ = 0;
  uint32_t num_states_ = 0;
  uint32_t max_num_states_;
};

}  // namespace nimbo::weft::levenshtein
