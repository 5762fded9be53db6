#pragma once
// The Levenshtein automaton for one maximum distance, independent of any
// query: its states ("shapes") are normalised sets of NFA states, and its
// transitions are indexed by the characteristic bits of the query window
// ahead. Built once per distance; instantiating it for a query is cheap.
// Immutable once built; safe to share.

#include <cstdint>
#include <string_view>
#include <vector>

#include "util/error.h"
#include "weft/levenshtein/levenshtein_dfa.h"
#include "weft/levenshtein/nfa.h"

namespace nimbo::weft::levenshtein {

inline constexpr size_t kStateLimit = 10000;

// "dfa contains more than 10000 states"
Error ErrTooManyStates();

struct Transition {
  uint32_t destShapeID = 0;
  uint32_t deltaOffset = 0;
};

// A state of a query's automaton before byte expansion: a shape placed at
// an offset in the query.
struct ParametricState {
  uint32_t shapeID = 0;
  uint32_t offset = 0;
};

class ParametricDFA {
 public:
  static Result<ParametricDFA> FromNFA(const LevenshteinNFA& nfa);

  // The byte automaton accepting exactly the terms within `ed` edits of
  // `query` (ed <= the maximum distance).
  Result<DFA> BuildDfa(std::string_view query, uint8_t ed) const;

  size_t num_shapes() const { return distance_.size() / diameter_; }
  uint8_t max_distance() const { return maxDistance_; }

 private:
  std::vector<uint8_t> distance_;       // shape * diameter + remaining query length
  std::vector<Transition> transitions_;  // shape * transitionStride + characteristic bits
  uint8_t maxDistance_ = 0;
  uint32_t transitionStride_ = 0;
  uint32_t diameter_ = 0;
};

}  // namespace nimbo::weft::levenshtein
