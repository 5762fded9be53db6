#pragma once
// A parser of RE2 regular-expression syntax with the Perl-compatible flag
// set: Perl classes (\d \s \w), POSIX classes ([[:alpha:]]), Unicode classes
// (\pL, \p{Greek}), non-greedy quantifiers, (?flags) with i, m, s and U,
// named groups, \Q...\E; ^ and $ match at the text's ends, negated classes
// match a newline, and . does not unless (?s). Back-references and
// look-around are not RE2 syntax and are refused.

#include <memory>
#include <string_view>

#include "util/error.h"
#include "weft/regexp/syntax.h"

namespace nimbo::weft::regexp {

// Errors read "error parsing regexp: <what>: `<offending text>`".
Result<std::unique_ptr<Node>> Parse(std::string_view pattern);

}  // namespace nimbo::weft::regexp
