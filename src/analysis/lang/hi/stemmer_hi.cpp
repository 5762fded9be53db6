/*
 * Light Hindi stemming that removes at most one inflectional suffix. Suffix groups are tried from
 * five code points down to one, and each group only when the word is longer than its threshold.
 * The first suffix that matches is removed. Every threshold lets a removal leave at least two code
 * points.
 */
#include "analysis/lang/hi/hindi.h"

namespace nimbo::analysis::lang::hi {
namespace {

// Suffixes by length in code points, five down to one.
constexpr std::u32string_view kSuffixes5[] = {U"\u093E\u090F\u0902\u0917\u0940", U"\u093E\u090F\u0902\u0917\u0947", U"\u093E\u090A\u0902\u0917\u0940",
           U"\u093E\u090A\u0902\u0917\u093E", U"\u093E\u0907\u092F\u093E\u0901", U"\u093E\u0907\u092F\u094B\u0902",
           U"\u093E\u0907\u092F\u093E\u0902"};
constexpr std::u32string_view kSuffixes4[] = {U"\u093E\u090F\u0917\u0940", U"\u093E\u090F\u0917\u093E", U"\u093E\u0913\u0917\u0940",
           U"\u093E\u0913\u0917\u0947", U"\u090F\u0902\u0917\u0940", U"\u0947\u0902\u0917\u0940",
           U"\u090F\u0902\u0917\u0947", U"\u0947\u0902\u0917\u0947", U"\u0942\u0902\u0917\u0940",
           U"\u0942\u0902\u0917\u093E", U"\u093E\u0924\u0940\u0902", U"\u0928\u093E\u0913\u0902",
           U"\u0928\u093E\u090F\u0902", U"\u0924\u093E\u0913\u0902", U"\u0924\u093E\u090F\u0902",
           U"\u093F\u092F\u093E\u0901", U"\u093F\u092F\u094B\u0902", U"\u093F\u092F\u093E\u0902"};
constexpr std::u32string_view kSuffixes3[] = {U"\u093E\u0915\u0930", U"\u093E\u0907\u090F", U"\u093E\u0908\u0902", U"\u093E\u092F\u093E",
           U"\u0947\u0917\u0940", U"\u0947\u0917\u093E", U"\u094B\u0917\u0940", U"\u094B\u0917\u0947",
           U"\u093E\u0928\u0947", U"\u093E\u0928\u093E", U"\u093E\u0924\u0947", U"\u093E\u0924\u0940",
           U"\u093E\u0924\u093E", U"\u0924\u0940\u0902", U"\u093E\u0913\u0902", U"\u093E\u090F\u0902",
           U"\u0941\u0913\u0902", U"\u0941\u090F\u0902", U"\u0941\u0906\u0902"};
constexpr std::u32string_view kSuffixes2[] = {U"\u0915\u0930", U"\u093E\u0913", U"\u093F\u090F", U"\u093E\u0908", U"\u093E\u090F", U"\u0928\u0947",
           U"\u0928\u0940", U"\u0928\u093E", U"\u0924\u0947", U"\u0940\u0902", U"\u0924\u0940", U"\u0924\u093E",
           U"\u093E\u0901", U"\u093E\u0902", U"\u094B\u0902", U"\u0947\u0902"};
constexpr std::u32string_view kSuffixes1[] = {U"\u094B", U"\u0947", U"\u0942", U"\u0941", U"\u0940", U"\u093F", U"\u093E"};

struct SuffixGroup {
  // This is the suffix length plus one. A 7-code-point word losing a 5-code-point suffix therefore
  // keeps 2, and the same holds for each group.
  size_t longerThan;  // the word must be longer than this
  std::span<const std::u32string_view> suffixes;
};

// Longest suffixes first; within a group all suffixes have the same length,
// so the first match is the longest.
constexpr SuffixGroup kGroups[] = {
    {6, kSuffixes5},
    {5, kSuffixes4},
    {4, kSuffixes3},
    {3, kSuffixes2},
    {2, kSuffixes1},
};

}  // namespace

// Groups run longest first, and the first suffix found in any group ends the call. Suffixes are
// never removed repeatedly from what remains.
void StemHindi(token::TermRunes& word) {
  for (const SuffixGroup& group : kGroups) {
    // A short word skips groups rather than stopping. A 5-code-point word passes over the 5 and 4
    // groups and is first tried against the 3-code-point suffixes.
    if (word.size() <= group.longerThan) continue;
    for (std::u32string_view suffix : group.suffixes) {
      if (word.EndsWith(suffix)) {
        word.RemoveLast(suffix.size());
        return;
      }
    }
  }
}

}  // namespace nimbo::analysis::lang::hi
