#pragma once
// "to_lower": Unicode simple lower-casing of each term, with a capital sigma
// at the end of a term becoming the final small sigma. Written over the
// term's own bytes; only the two capitals whose small forms are longer in
// UTF-8 (U+023A, U+023E) move the rest of the term to a new buffer.

#include <string>
#include <string_view>

namespace nimbo::analysis::token {

inline constexpr std::string_view kToLowerName = "to_lower";

// Invalid UTF-8 bytes become U+FFFD.
void ToLower(std::string& term);

void RegisterToLower();

}  // namespace nimbo::analysis::token
