/*
 * Character classes are flat vectors of inclusive lo, hi pairs. CleanClass sorts and merges them,
 * and NegateClass complements a list that is already clean. The Append functions add the ranges of
 * Perl, POSIX and Unicode named classes without sorting, so callers append first and clean
 * afterwards. Unicode names are looked up in ICU, first as general categories and then as scripts.
 */
#include "weft/regexp/char_class.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

#include <algorithm>
#include <string>
#include <utility>

namespace nimbo::weft::regexp {

void CleanClass(std::vector<char32_t>& r) {
  std::vector<std::pair<char32_t, char32_t>> pairs;
  pairs.reserve(r.size() / 2);
  // An odd trailing element is dropped.
  for (size_t i = 0; i + 1 < r.size(); i += 2) pairs.emplace_back(r[i], r[i + 1]);
  std::sort(pairs.begin(), pairs.end());
  r.clear();
  for (auto [lo, hi] : pairs) {
    // Adjacent ranges merge as well as overlapping ones. Example: (0x61,0x63),(0x64,0x66) become
    // (0x61,0x66); (1,5),(3,4) stay (1,5) because of the max.
    if (!r.empty() && lo <= r.back() + 1) {
      r.back() = std::max(r.back(), hi);
    } else {
      r.push_back(lo);
      r.push_back(hi);
    }
  }
}

void NegateClass(std::vector<char32_t>& r) {
  std::vector<char32_t> out;
  // next is the lowest code point not covered yet. Example: [0x30,0x39] gives [0,0x2F] and
  // [0x3A,0x10FFFF].
  char32_t next = 0;
  for (size_t i = 0; i + 1 < r.size(); i += 2) {
    if (r[i] > next) {
      out.push_back(next);
      out.push_back(r[i] - 1);
    }
    next = r[i + 1] + 1;
  }
  // When the last range ends at kMaxRune, next is kMaxRune + 1 and nothing more is added.
  if (next <= kMaxRune) {
    out.push_back(next);
    out.push_back(kMaxRune);
  }
  r = std::move(out);
}

namespace {
void Add(std::vector<char32_t>& r, std::initializer_list<char32_t> pairs) { r.insert(r.end(), pairs); }
}  // namespace

bool AppendPerlClass(char c, std::vector<char32_t>& r) {
  switch (c) {
    case 'd': Add(r, {'0', '9'}); return true;
    // Tab through newline, form feed through carriage return, and space; vertical tab 0x0B is not
    // included.
    case 's': Add(r, {'\t', '\n', '\f', '\r', ' ', ' '}); return true;
    case 'w': Add(r, {'0', '9', 'A', 'Z', '_', '_', 'a', 'z'}); return true;
    default: return false;
  }
}

bool AppendPosixClass(std::string_view name, std::vector<char32_t>& r) {
  if (name == "alnum") Add(r, {'0', '9', 'A', 'Z', 'a', 'z'});
  else if (name == "alpha") Add(r, {'A', 'Z', 'a', 'z'});
  else if (name == "ascii") Add(r, {0, 0x7F});
  else if (name == "blank") Add(r, {'\t', '\t', ' ', ' '});
  else if (name == "cntrl") Add(r, {0, 0x1F, 0x7F, 0x7F});
  else if (name == "digit") Add(r, {'0', '9'});
  else if (name == "graph") Add(r, {'!', '~'});
  else if (name == "lower") Add(r, {'a', 'z'});
  else if (name == "print") Add(r, {' ', '~'});
  else if (name == "punct") Add(r, {'!', '/', ':', '@', '[', '`', '{', '~'});
  else if (name == "space") Add(r, {'\t', '\r', ' ', ' '});
  else if (name == "upper") Add(r, {'A', 'Z'});
  else if (name == "word") Add(r, {'0', '9', 'A', 'Z', 'a', 'z', '_', '_'});
  else if (name == "xdigit") Add(r, {'0', '9', 'A', 'F', 'a', 'f'});
  else return false;
  return true;
}

bool AppendUnicodeClass(std::string_view name, std::vector<char32_t>& r) {
  if (name == "Any") {
    Add(r, {0, kMaxRune});
    return true;
  }
  const std::string n(name);
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeSet set;
  // Categories are tried before scripts, so a name valid as both resolves to the category.
  int32_t gc = u_getPropertyValueEnum(UCHAR_GENERAL_CATEGORY_MASK, n.c_str());
  if (gc != UCHAR_INVALID_CODE) {
    set.applyIntPropertyValue(UCHAR_GENERAL_CATEGORY_MASK, gc, status);
  } else {
    int32_t script = u_getPropertyValueEnum(UCHAR_SCRIPT, n.c_str());
    if (script == UCHAR_INVALID_CODE) return false;
    set.applyIntPropertyValue(UCHAR_SCRIPT, script, status);
  }
  if (U_FAILURE(status)) return false;
  // The UnicodeSet gives its ranges sorted and disjoint.
  for (int32_t i = 0; i < set.getRangeCount(); ++i) {
    r.push_back(static_cast<char32_t>(set.getRangeStart(i)));
    r.push_back(static_cast<char32_t>(set.getRangeEnd(i)));
  }
  return true;
}

}  // namespace nimbo::weft::regexp
