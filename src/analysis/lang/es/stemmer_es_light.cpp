/*
 * Decides on the last code point after folding. A final a, e or o is dropped; -eses loses es
 * ("meses" to "mes"); -ces becomes -z ("luces" to "luz"); and a vowel before s goes with the s.
 */
#include "analysis/lang/es/spanish.h"

#include "analysis/lang/vowel_folding.h"

namespace nimbo::analysis::lang::es {

void StemSpanishLight(token::TermRunes& w) {
  const size_t n = w.size();
  if (n < 5) return;
  FoldAccentedVowels(w);
  switch (w[n - 1]) {
    case U'a': case U'e': case U'o': w.RemoveLast(1); return;
    case U's':
      if (w.EndsWith(U"eses")) {
        w.RemoveLast(2);
      } else if (w.EndsWith(U"ces")) {
        w[n - 3] = U'z';
        w.RemoveLast(2);
      } else if (w[n - 2] == U'a' || w[n - 2] == U'e' || w[n - 2] == U'o') {
        w.RemoveLast(2);
      }
      return;
    default: return;
  }
}

}  // namespace nimbo::analysis::lang::es
