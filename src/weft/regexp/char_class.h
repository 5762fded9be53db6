#pragma once
// Character-class range lists (lo, hi pairs of Unicode scalars) and the
// named classes the parser knows.

#include <string_view>
#include <vector>

namespace nimbo::weft::regexp {

inline constexpr char32_t kMaxRune = 0x10FFFF;

// Sorts and merges overlapping or adjacent ranges.
void CleanClass(std::vector<char32_t>& ranges);
// Replaces a clean class by its complement within 0..kMaxRune.
void NegateClass(std::vector<char32_t>& ranges);

// \d \s \w (c is the letter, lower case); false for other letters.
bool AppendPerlClass(char c, std::vector<char32_t>& ranges);
// [:name:] without the brackets and colons; false for unknown names.
bool AppendPosixClass(std::string_view name, std::vector<char32_t>& ranges);
// A general category (L, Lu, ...), a script (Greek, ...) or Any; false for
// unknown names.
bool AppendUnicodeClass(std::string_view name, std::vector<char32_t>& ranges);

}  // namespace nimbo::weft::regexp
