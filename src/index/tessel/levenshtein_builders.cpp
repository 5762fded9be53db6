/*
 * Provides the process-wide Levenshtein automaton builders for edit distances 1 and 2, building
 * both together the first time either one is requested.
 */
#include "index/tessel/levenshtein_builders.h"

#include <fmt/core.h>

#include "util/error.h"

namespace nimbo::tessel {
namespace {

// The true argument asks for the transposition variant; a builder error is reported through
// CheckFailed rather than returned.
weft::levenshtein::LevenshteinAutomatonBuilder make(uint8_t distance) {
  auto builder = weft::levenshtein::LevenshteinAutomatonBuilder::New(distance, true);
  if (!builder) {
    CheckFailed(__FILE__, __LINE__, "LevenshteinAutomatonBuilder::New",
                fmt::format("Levenshtein automaton ed{} builder err: {}", distance, builder.error().message()));
  }
  return *std::move(builder);
}

}  // namespace

const weft::levenshtein::LevenshteinAutomatonBuilder& LevenshteinBuilder(int distance) {
  NIMBO_CHECK(distance == 1 || distance == 2);
  // Function-local statics are initialized once, even with concurrent callers, so the first call
  // of either distance builds both builders.
  static const weft::levenshtein::LevenshteinAutomatonBuilder ed1 = make(1);
  static const weft::levenshtein::LevenshteinAutomatonBuilder ed2 = make(2);
  return distance == 1 ? ed1 : ed2;
}

}  // namespace nimbo::tessel
