#pragma once
// English possessive removal ("possessive_en").

#include <string>

namespace nimbo::analysis::lang::en {

// Removes a final 's (apostrophe U+0027, U+2019 or U+FF07, then s or S).
// Only cuts bytes: invalid UTF-8 elsewhere in the term is kept.
void RemovePossessive(std::string& term);

}  // namespace nimbo::analysis::lang::en
