/*
 * Minimal French stemming of words of six or more code points, by trimming endings in a fixed
 * order in place.
 */
#include "analysis/lang/fr/french.h"

namespace nimbo::analysis::lang::fr {

void StemFrenchMinimal(token::TermRunes& w) {
  if (w.size() < 6) return;
  if (w.back() == U'x') {
    // For "chevaux" the u becomes l and the x is then dropped, giving "cheval".
    if (w.EndsWith(U"aux")) w[w.size() - 2] = U'l';
    w.RemoveLast(1);
    return;
  }
  for (char32_t ending : {U's', U'r', U'e', U'\u00E9'}) {
    if (!w.empty() && w.back() == ending) w.RemoveLast(1);
  }
  if (w.size() >= 2 && w[w.size() - 1] == w[w.size() - 2]) w.RemoveLast(1);
}

}  // namespace nimbo::analysis::lang::fr
