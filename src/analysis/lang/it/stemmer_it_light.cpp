/*
 * Light Italian stemming: words of six or more code points get accents folded and a final vowel
 * removed.
 */
#include "analysis/lang/it/italian.h"

#include "analysis/lang/vowel_folding.h"

namespace nimbo::analysis::lang::it {

void StemItalianLight(token::TermRunes& w) {
  const size_t n = w.size();
  if (n < 6) return;
  FoldAccentedVowels(w);
  // Folding keeps the length, so n still indexes the word's end.
  const char32_t before = w[n - 2];
  switch (w[n - 1]) {
    case U'a': case U'o': w.RemoveLast(before == U'i' ? 2 : 1); return;
    case U'e': w.RemoveLast(before == U'i' || before == U'h' ? 2 : 1); return;
    case U'i': w.RemoveLast(before == U'h' || before == U'i' ? 2 : 1); return;
    default: return;
  }
}

}  // namespace nimbo::analysis::lang::it
