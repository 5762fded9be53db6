#pragma once
// The two Levenshtein automaton builders fuzzy dictionaries use, for edit
// distances 1 and 2 with transpositions. Their query-independent tables
// are made once per process, on first use; a failure to make them is a
// broken build of the automaton code and aborts.
//
// Safe for concurrent use.

#include "weft/levenshtein/levenshtein_automaton_builder.h"

namespace nimbo::tessel {

// REQUIRES: distance is 1 or 2.
const weft::levenshtein::LevenshteinAutomatonBuilder& LevenshteinBuilder(int distance);

}  // namespace nimbo::tessel
