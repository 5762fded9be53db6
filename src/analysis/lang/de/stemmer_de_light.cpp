/*
 * Folds accented vowels in place, then computes a new length through two steps that each drop at
 * most one ending, and cuts the word once at the end.
 */
#include "analysis/lang/de/german.h"

namespace nimbo::analysis::lang::de {
namespace {

// Consonants before which a final s or st is an ending.
bool stEnding(char32_t c) {
  switch (c) {
    case U'b': case U'd': case U'f': case U'g': case U'h': case U'k': case U'l': case U'm': case U'n': case U't':
      return true;
    default:
      return false;
  }
}

// Only lowercase forms of a, i, o and u are folded; e is left as is.
char32_t fold(char32_t c) {
  switch (c) {
    case U'\u00E0': case U'\u00E1': case U'\u00E2': case U'\u00E4': return U'a';
    case U'\u00EC': case U'\u00ED': case U'\u00EE': case U'\u00EF': return U'i';
    case U'\u00F2': case U'\u00F3': case U'\u00F4': case U'\u00F6': return U'o';
    case U'\u00F9': case U'\u00FA': case U'\u00FB': case U'\u00FC': return U'u';
    default: return c;
  }
}

// Length after step 1.
size_t step1(const token::TermRunes& w, size_t n) {
  // Earlier tests win, and each needs a minimum word length. For example, "kindern" (7) loses
  // "ern" to give "kind", which no step 2 rule then fits.
  if (n > 5 && w[n - 3] == U'e' && w[n - 2] == U'r' && w[n - 1] == U'n') return n - 3;
  if (n > 4 && w[n - 2] == U'e') {
    switch (w[n - 1]) {
      case U'm': case U'n': case U'r': case U's': return n - 2;
      default: break;
    }
  }
  if (n > 3 && w[n - 1] == U'e') return n - 1;
  if (n > 3 && w[n - 1] == U's' && stEnding(w[n - 2])) return n - 1;
  return n;
}

size_t step2(const token::TermRunes& w, size_t n) {
  // "schnellsten" leaves step 1 as "schnellst". Here "est" fails on "lst", but "st" after l
  // matches, leaving "schnell".
  if (n > 5 && w[n - 3] == U'e' && w[n - 2] == U's' && w[n - 1] == U't') return n - 3;
  if (n > 4 && w[n - 2] == U'e' && (w[n - 1] == U'r' || w[n - 1] == U'n')) return n - 2;
  if (n > 4 && w[n - 2] == U's' && w[n - 1] == U't' && stEnding(w[n - 3])) return n - 2;
  return n;
}

}  // namespace

void StemGermanLight(token::TermRunes& word) {
  for (size_t i = 0; i < word.size(); ++i) word[i] = fold(word[i]);
  const size_t n = step2(word, step1(word, word.size()));
  word.RemoveLast(word.size() - n);
}

}  // namespace nimbo::analysis::lang::de
