#pragma once
// The non-deterministic Levenshtein automaton of a query, in the form that
// does not depend on the query's characters: states are positions in the
// query and edits spent, and a step reads only which of the next query
// characters equal the input character (the characteristic bits).

#include <cstdint>
#include <vector>

namespace nimbo::weft::levenshtein {

struct NFAState {
  uint32_t Offset = 0;  // characters of the query consumed
  uint8_t Distance = 0;
  bool InTranspose = false;  // half-way through swapping two neighbours

  bool operator==(const NFAState&) const = default;
};

// A set of NFA states none of which implies another.
struct MultiState {
  std::vector<NFAState> states;

  // Adds `s` unless a state already present implies it; drops the states
  // `s` implies.
  void Add(const NFAState& s);
  void Clear() { states.clear(); }
};

class LevenshteinNFA {
 public:
  LevenshteinNFA(uint8_t max_distance, bool transpositions)
      : max_distance_(max_distance), transpositions_(transpositions) {}

  uint8_t max_distance() const { return max_distance_; }
  bool transpositions() const { return transpositions_; }

  // Adds to `out` the successors of `s` on an input whose characteristic
  // bits, for the query window starting at s's offset, are `chi`.
  void Step(const NFAState& s, uint64_t chi, MultiState& out) const;

  // Shifts `ms` so its smallest offset is 0 and sorts it; returns the shift.
  static uint32_t Normalize(MultiState& ms);

 private:
  uint8_t max_distance_;
  bool transpositions_;
};

}  // namespace nimbo::weft::levenshtein
