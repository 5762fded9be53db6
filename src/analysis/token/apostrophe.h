#pragma once
// "apostrophe": cuts a term at its first apostrophe (U+0027 or U+2019),
// keeping the bytes before it. Bytes are only cut, never rewritten.

#include <string>
#include <string_view>

namespace nimbo::analysis::token {

inline constexpr std::string_view kApostropheName = "apostrophe";

void CutAtApostrophe(std::string& term);
void RegisterApostrophe();

}  // namespace nimbo::analysis::token
