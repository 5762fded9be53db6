#pragma once
// Builds Levenshtein automata for one maximum edit distance: the
// query-independent part is made once at construction, each BuildDfa only
// instantiates it for a query. Immutable; safe to share between threads.

#include <cstdint>
#include <string_view>

#include "util/error.h"
#include "weft/levenshtein/levenshtein_dfa.h"
#include "weft/levenshtein/parametric_dfa.h"

namespace nimbo::weft::levenshtein {

class LevenshteinAutomatonBuilder {
 public:
  // Distances above 4 are refused: the construction enumerates 2^(2d+1)
  // characteristic vectors per state.
  static Result<LevenshteinAutomatonBuilder> New(uint8_t max_distance, bool transpositions);

  // The automaton of the terms within `distance` edits of `query`, counting
  // a swap of two neighbouring characters as one edit when the builder was
  // made with transpositions. `distance` must not exceed the maximum.
  Result<DFA> BuildDfa(std::string_view query, uint8_t distance) const;

  uint8_t max_distance() const { return pdfa_.max_distance(); }

 private:
  explicit LevenshteinAutomatonBuilder(ParametricDFA pdfa) : pdfa_(std::move(pdfa)) {}

  ParametricDFA pdfa_;
};

}  // namespace nimbo::weft::levenshtein
