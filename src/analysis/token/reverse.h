#pragma once
// "reverse": reverses the code points of a term, keeping each combining mark
// (general categories Mn, Me, Mc) after its base. Works on bytes in place:
// the byte length never changes, and an invalid byte moves as a group of its
// own, unchanged.

#include <string>
#include <string_view>

namespace nimbo::analysis::token {

inline constexpr std::string_view kReverseName = "reverse";

void ReverseTerm(std::string& term);
void RegisterReverse();

}  // namespace nimbo::analysis::token
