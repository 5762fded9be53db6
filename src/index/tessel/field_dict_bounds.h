#pragma once
// The exclusive upper bounds of bounded dictionary walks. An empty string
// is no bound: no term can sort after it otherwise.

#include <string>
#include <string_view>

namespace nimbo::tessel {

// The first string after every string that begins with `prefix`: up to
// the last byte below 0xFF, with that byte incremented. Empty when every
// byte is 0xFF, or the prefix is empty. (Keeping the overflowed bytes as
// zeros would let 61 FF reach 62 itself, a term without the prefix.)
std::string IncrementPrefix(std::string_view prefix);

// The bound of a range whose end term is `end`, including the end term and
// the terms that begin with it: `end` with its last byte incremented, or
// with a 0x00 appended when that byte is 0xFF. Empty for an empty `end`.
std::string RangeEndBound(std::string_view end);

}  // namespace nimbo::tessel
