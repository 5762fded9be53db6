#pragma once
// The literal text every match of a parsed expression starts with, as far
// as the leftmost branch of its tree shows it: down the first element of
// concatenations to a literal that is not case-folded. Used to bound a
// dictionary walk; empty when there is none.

#include <string>

#include "weft/regexp/syntax.h"

namespace nimbo::weft::regexp {

// UTF-8.
std::string LiteralPrefix(const Node& parsed);

}  // namespace nimbo::weft::regexp
