/*
 * Removes at most one prefix, the first in kPrefixes that fits, then tries every suffix in
 * kSuffixes order against the word as shortened so far.
 */
#include "analysis/lang/ar/arabic.h"

namespace nimbo::analysis::lang::ar {
namespace {

constexpr std::u32string_view kPrefixes[] = {
    U"\u0627\u0644",        // al
    U"\u0648\u0627\u0644",  // wal
    U"\u0628\u0627\u0644",  // bal
    U"\u0643\u0627\u0644",  // kal
    U"\u0641\u0627\u0644",  // fal
    U"\u0644\u0644",        // ll
    U"\u0648",              // w
};

constexpr std::u32string_view kSuffixes[] = {
    U"\u0647\u0627", U"\u0627\u0646", U"\u0627\u062A", U"\u0648\u0646", U"\u064A\u0646",
    U"\u064A\u0647", U"\u064A\u0629", U"\u0647",       U"\u0629",       U"\u064A",
};

}  // namespace

void StemArabic(token::TermRunes& word) {
  for (std::u32string_view prefix : kPrefixes) {
    // Every removal must leave at least two code points, and the one-letter prefix also needs a
    // word of four or more.
    if (prefix.size() == 1 && word.size() < 4) continue;
    if (word.size() < prefix.size() + 2 || !word.StartsWith(prefix)) continue;
    word.RemoveFirst(prefix.size());
    break;
  }
  for (std::u32string_view suffix : kSuffixes) {
    // There is no break here, so a word can lose several suffixes in turn.
    if (word.size() >= suffix.size() + 2 && word.EndsWith(suffix)) word.RemoveLast(suffix.size());
  }
}

}  // namespace nimbo::analysis::lang::ar
