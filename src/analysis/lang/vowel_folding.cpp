/*
 * Replaces grave, acute, circumflex and diaeresis a, e, i, o, u with the plain letter, in place
 * and without changing the length. Tilde forms (ã, õ), ç and uppercase letters stay as they are.
 */
#include "analysis/lang/vowel_folding.h"

namespace nimbo::analysis::lang {

void FoldAccentedVowels(token::TermRunes& word) {
  for (size_t i = 0; i < word.size(); ++i) {
    switch (word[i]) {
      case U'\u00E0': case U'\u00E1': case U'\u00E2': case U'\u00E4': word[i] = U'a'; break;
      case U'\u00E8': case U'\u00E9': case U'\u00EA': case U'\u00EB': word[i] = U'e'; break;
      case U'\u00EC': case U'\u00ED': case U'\u00EE': case U'\u00EF': word[i] = U'i'; break;
      case U'\u00F2': case U'\u00F3': case U'\u00F4': case U'\u00F6': word[i] = U'o'; break;
      case U'\u00F9': case U'\u00FA': case U'\u00FB': case U'\u00FC': word[i] = U'u'; break;
      default: break;
    }
  }
}

}  // namespace nimbo::analysis::lang
