#pragma once
// The deterministic byte automaton of a program, built by subset
// construction: a dense table of 256 successors per state. State 0 is dead
// (never matches, loops to itself), state 1 the start. Immutable once
// built; safe to share.

#include <cstdint>
#include <string>
#include <vector>

#include "util/error.h"
#include "weft/regexp/prog.h"

namespace nimbo::weft::regexp {

inline constexpr size_t kStateLimit = 10000;

// "dfa contains more than 10000 states"
Error ErrTooManyStates();

class Dfa {
 public:
  static Result<Dfa> Build(const Prog& prog, size_t state_limit = kStateLimit);

  size_t num_states() const { return match_.size(); }
  bool IsMatch(uint64_t s) const { return s < match_.size() && match_[s]; }
  uint64_t Next(uint64_t s, uint8_t b) const { return s < match_.size() ? next_[s * 256 + b] : 0; }

 private:
  friend class DfaBuilder;
  std::vector<uint32_t> next_;  // state * 256 + byte
  std::vector<uint8_t> match_;
};

}  // namespace nimbo::weft::regexp
