/*
 * Reverses a term's code points in place while keeping each combining mark after its base. It
 * reverses all the bytes, then restores the byte order inside each group of a base plus its marks.
 */
#include "analysis/token/reverse.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <boost/container/small_vector.hpp>

#include "analysis/token/term_rewrite_filter.h"
#include "util/utf8.h"

namespace nimbo::analysis::token {
namespace {

bool isCombiningMark(const DecodedRune& decoded) {
  // An invalid byte is never a mark, so it starts a group of its own.
  if (!decoded.valid) return false;
  const int8_t type = u_charType(static_cast<UChar32>(decoded.rune));
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK;
}

}  // namespace

void ReverseTerm(std::string& term) {
  // Group boundaries first, then reverse all bytes, then put each group's
  // bytes back in their original order.
  boost::container::small_vector<uint32_t, 64> groupEnds;
  const std::string_view bytes = term;
  for (size_t i = 0; i < bytes.size();) {
    const DecodedRune decoded = DecodeRune(bytes.substr(i));
    // Each non-mark after the first byte opens a new group, so marks at the very start stay in the
    // first group.
    if (i > 0 && !isCombiningMark(decoded)) groupEnds.push_back(static_cast<uint32_t>(i));
    i += decoded.length;
  }
  groupEnds.push_back(static_cast<uint32_t>(bytes.size()));
  std::reverse(term.begin(), term.end());
  size_t start = 0;
  for (uint32_t end : groupEnds) {
    const size_t size = term.size();
    // Group [start, end) of the original lies at [size - end, size - start) after the full
    // reverse. For "e", U+0301, "x" (4 bytes), groupEnds is {3, 4}: bytes 1 to 3 become "e" then
    // U+0301 again, and byte 0 stays "x".
    std::reverse(term.begin() + (size - end), term.begin() + (size - start));
    start = end;
  }
}

void RegisterReverse() { RegisterTermRewriter(std::string(kReverseName), ReverseTerm, KeywordPolicy::kIgnore); }

}  // namespace nimbo::analysis::token
