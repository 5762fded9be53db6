/*
 * Light Portuguese stemming in four passes, each reading the length afresh. At most one plural or
 * adverb ending is reduced. A final a may be made masculine. A final a, e or o is dropped from
 * words over four code points. Accented vowels and ç are folded last.
 */
#include "analysis/lang/pt/portuguese.h"

namespace nimbo::analysis::lang::pt {
namespace {

// k counts from the end: k = 1 is the last code point.
void setFromEnd(token::TermRunes& w, size_t k, char32_t c) { w[w.size() - k] = c; }

void removeSuffix(token::TermRunes& w) {
  const size_t n = w.size();
  if (n > 4 && w.EndsWith(U"es")) {
    switch (w[n - 3]) {
      case U'r': case U's': case U'l': case U'z': w.RemoveLast(2); return;
      default: break;
    }
  }
  if (n > 3 && w.EndsWith(U"ns")) {
    // "homens" becomes "homem".
    setFromEnd(w, 2, U'm');
    w.RemoveLast(1);
    return;
  }
  // "papéis" becomes "papeis", then "papels", then "papel".
  if (n > 4 && (w.EndsWith(U"eis") || w.EndsWith(U"\u00E9is"))) {
    setFromEnd(w, 3, U'e');
    setFromEnd(w, 2, U'l');
    w.RemoveLast(1);
    return;
  }
  if (n > 4 && w.EndsWith(U"ais")) {
    setFromEnd(w, 2, U'l');
    w.RemoveLast(1);
    return;
  }
  if (n > 4 && w.EndsWith(U"\u00F3is")) {
    setFromEnd(w, 3, U'o');
    setFromEnd(w, 2, U'l');
    w.RemoveLast(1);
    return;
  }
  if (n > 4 && w.EndsWith(U"is")) {
    setFromEnd(w, 1, U'l');
    return;
  }
  // "limões" becomes "limõe", then "limãe", then "limão".
  if (n > 3 && (w.EndsWith(U"\u00F5es") || w.EndsWith(U"\u00E3es"))) {
    w.RemoveLast(1);
    setFromEnd(w, 2, U'\u00E3');
    setFromEnd(w, 1, U'o');
    return;
  }
  if (n > 6 && w.EndsWith(U"mente")) {
    w.RemoveLast(5);
    return;
  }
  if (n > 3 && w.back() == U's') w.RemoveLast(1);
}

void normalizeFeminine(token::TermRunes& w) {
  const size_t n = w.size();
  if (n > 7 && (w.EndsWith(U"inha") || w.EndsWith(U"iaca") || w.EndsWith(U"eira"))) {
    setFromEnd(w, 1, U'o');
    return;
  }
  if (n <= 6) return;
  for (std::u32string_view ending : {U"osa", U"ica", U"ida", U"ada", U"iva", U"ama"}) {
    if (w.EndsWith(ending)) {
      setFromEnd(w, 1, U'o');
      return;
    }
  }
  if (w.EndsWith(U"ona")) {
    setFromEnd(w, 3, U'\u00E3');
    setFromEnd(w, 2, U'o');
    w.RemoveLast(1);
  } else if (w.EndsWith(U"ora")) {
    w.RemoveLast(1);
  } else if (w.EndsWith(U"esa")) {
    setFromEnd(w, 3, U'\u00EA');
    w.RemoveLast(1);
  } else if (w.EndsWith(U"na")) {
    setFromEnd(w, 1, U'o');
  }
}

char32_t fold(char32_t c) {
  if (c >= 0x00E0 && c <= 0x00E4) return U'a';
  if (c >= 0x00E8 && c <= 0x00EB) return U'e';
  if (c >= 0x00EC && c <= 0x00EF) return U'i';
  if (c >= 0x00F2 && c <= 0x00F6) return U'o';
  if (c >= 0x00F9 && c <= 0x00FC) return U'u';
  if (c == 0x00E7) return U'c';
  return c;
}

}  // namespace

void StemPortugueseLight(token::TermRunes& w) {
  if (w.size() < 4) return;
  removeSuffix(w);
  if (w.size() > 3 && w.back() == U'a') normalizeFeminine(w);
  // This pass runs after normalizeFeminine, so an o it just wrote goes too. "maravilhosa" becomes
  // "maravilhoso" there and "maravilhos" here.
  if (w.size() > 4 && (w.back() == U'a' || w.back() == U'e' || w.back() == U'o')) w.RemoveLast(1);
  // Folding comes last because the suffix rules match accented forms such as éis and ões.
  for (size_t i = 0; i < w.size(); ++i) w[i] = fold(w[i]);
}

}  // namespace nimbo::analysis::lang::pt
