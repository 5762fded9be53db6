#pragma once
// Writing code points back into term bytes, for filters that rewrite terms.

#include <span>
#include <string>
#include <string_view>

namespace nimbo::analysis {

// UTF-8-encodes `runes` into `buffer`, reusing its current bytes while the
// encoding fits within its length and growing it (to four bytes per code
// point) once it does not. On return `buffer` holds exactly the encoding.
void BuildTermFromRunesOptimistic(std::string& buffer, std::span<const char32_t> runes);

// `input` without its last `n` code points (all of them when there are
// fewer); invalid bytes count as one code point each and become U+FFFD.
std::string TruncateRunes(std::string_view input, size_t n);

// Appends the UTF-8 encoding of one code point; invalid ones become U+FFFD.
void AppendRune(std::string& out, char32_t rune);

}  // namespace nimbo::analysis
