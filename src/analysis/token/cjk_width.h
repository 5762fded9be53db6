#pragma once
// "cjk_width": folds full-width ASCII variants to ASCII and half-width
// katakana to their normal forms, joining a half-width (semi-)voiced sound
// mark with the katakana before it where a precomposed form exists.

#include <string>
#include <string_view>

namespace nimbo::analysis::token {

inline constexpr std::string_view kCjkWidthName = "cjk_width";

// Invalid UTF-8 bytes become U+FFFD (see term_runes.h).
void FoldCjkWidth(std::string& term);
void RegisterCjkWidth();

}  // namespace nimbo::analysis::token
