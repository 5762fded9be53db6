#pragma once
// Which group optimisations term readers take part in, and the names the
// reader standing for an unadorned group carries. Fixed for the process.

#include <string_view>

namespace nimbo::tessel {

inline constexpr bool OptimizeConjunction = true;
inline constexpr bool OptimizeConjunctionUnadorned = true;
inline constexpr bool OptimizeDisjunctionUnadorned = true;

inline constexpr std::string_view OptimizeTFRConjunctionUnadornedField = "*";
inline constexpr std::string_view OptimizeTFRConjunctionUnadornedTerm = "<conjunction:unadorned>";
inline constexpr std::string_view OptimizeTFRDisjunctionUnadornedField = "*";
inline constexpr std::string_view OptimizeTFRDisjunctionUnadornedTerm = "<disjunction:unadorned>";

}  // namespace nimbo::tessel
