/*
 * Checks distances before any work. New refuses maxima above 4 and builds the query-independent
 * ParametricDFA once. BuildDfa refuses a distance above that maximum and leaves the rest to the
 * ParametricDFA.
 */
#include "weft/levenshtein/levenshtein_automaton_builder.h"

#include <fmt/core.h>

namespace nimbo::weft::levenshtein {

namespace {
constexpr uint8_t kMaxSupportedDistance = 4;
}

Result<LevenshteinAutomatonBuilder> LevenshteinAutomatonBuilder::New(uint8_t max_distance, bool transpositions) {
  if (max_distance > kMaxSupportedDistance) {
    return Fail(fmt::format("levenshtein distance {} exceeds the supported maximum {}", max_distance,
                            kMaxSupportedDistance));
  }
  // Errors from FromNFA, such as too many states, are returned unchanged.
  NIMBO_ASSIGN_OR_RETURN(auto pdfa, ParametricDFA::FromNFA(LevenshteinNFA(max_distance, transpositions)));
  return LevenshteinAutomatonBuilder(std::move(pdfa));
}

Result<DFA> LevenshteinAutomatonBuilder::BuildDfa(std::string_view query, uint8_t distance) const {
  if (distance > max_distance()) {
    return Fail(fmt::format("levenshtein distance {} exceeds the builder's maximum {}", distance, max_distance()));
  }
  return pdfa_.BuildDfa(query, distance);
}

}  // namespace nimbo::weft::levenshtein
