#include "analysis/lang/fr/french.h"

#include <unicode/uchar.h>

namespace nimbo::analysis::lang::fr {
namespace {

// The word as a code-point buffer with a current length that the rules
// shorten and whose last code points they overwrite.
class Word {
 public:
  explicit Word(token::TermRunes& runes) : w_(runes), n_(runes.size()) {}

  size_t size() const { return n_; }
  bool endsWith(std::u32string_view suffix) const {
    return n_ >= suffix.size() && w_.view().substr(n_ - suffix.size(), suffix.size()) == suffix;
  }
  char32_t& fromEnd(size_t k) { return w_[n_ - k]; }  // k = 1 is the last
  char32_t at(size_t i) const { return w_[i]; }
  void shorten(size_t k) { n_ -= k; }
  void erase(size_t i) {
    w_.Erase(i);
    --n_;
  }
  void finish() { w_.RemoveLast(w_.size() - n_); }

 private:
  token::TermRunes& w_;
  size_t n_;
};

bool isLetter(char32_t c) { return u_isalpha(static_cast<UChar32>(c)); }

void normalize(Word& w) {
  if (w.size() > 4) {
    for (size_t i = 1; i <= w.size(); ++i) {
      char32_t& c = w.fromEnd(i);
      switch (c) {
        case U'\u00E0': case U'\u00E1': case U'\u00E2': c = U'a'; break;
        case U'\u00F4': c = U'o'; break;
        case U'\u00E8': case U'\u00E9': case U'\u00EA': c = U'e'; break;
        case U'\u00F9': case U'\u00FB': c = U'u'; break;
        case U'\u00EE': c = U'i'; break;
        case U'\u00E7': c = U'c'; break;
        default: break;
      }
    }
    // Doubled letters become single.
    char32_t previous = w.at(0);
    for (size_t i = 1; i < w.size();) {
      if (w.at(i) == previous && isLetter(previous)) {
        w.erase(i);
      } else {
        previous = w.at(i);
        ++i;
      }
    }
  }
  if (w.size() > 4 && w.endsWith(U"ie")) w.shorten(2);
  if (w.size() > 4) {
    if (w.fromEnd(1) == U'r') w.shorten(1);
    if (w.fromEnd(1) == U'e') w.shorten(1);
    if (w.fromEnd(1) == U'e') w.shorten(1);
    if (w.fromEnd(1) == w.fromEnd(2) && isLetter(w.fromEnd(1))) w.shorten(1);
  }
}

// The derivational and inflectional rules; the caller normalizes after.
void rules(Word& w) {
  if (w.size() > 5 && w.fromEnd(1) == U'x') {
    if (w.fromEnd(3) == U'a' && w.fromEnd(2) == U'u' && w.fromEnd(4) != U'e') w.fromEnd(2) = U'l';
    w.shorten(1);
  }
  if (w.size() > 3 && w.fromEnd(1) == U'x') w.shorten(1);
  if (w.size() > 3 && w.fromEnd(1) == U's') w.shorten(1);

  if (w.size() > 9 && w.endsWith(U"issement")) {
    w.shorten(6);
    w.fromEnd(1) = U'r';
    return;
  }
  if (w.size() > 8 && w.endsWith(U"issant")) {
    w.shorten(4);
    w.fromEnd(1) = U'r';
    return;
  }
  if (w.size() > 6 && w.endsWith(U"ement")) {
    w.shorten(4);
    if (w.size() > 3 && w.endsWith(U"ive")) {
      w.shorten(1);
      w.fromEnd(1) = U'f';
    }
    return;
  }
  if (w.size() > 11 && w.endsWith(U"ficatrice")) {
    w.shorten(5);
    w.fromEnd(2) = U'e';
    w.fromEnd(1) = U'r';
    return;
  }
  if (w.size() > 10 && w.endsWith(U"ficateur")) {
    w.shorten(4);
    w.fromEnd(2) = U'e';
    w.fromEnd(1) = U'r';
    return;
  }
  if (w.size() > 9 && w.endsWith(U"catrice")) {
    w.shorten(3);
    w.fromEnd(4) = U'q';
    w.fromEnd(3) = U'u';
    w.fromEnd(2) = U'e';
    return;
  }
  if (w.size() > 8 && w.endsWith(U"cateur")) {
    w.shorten(2);
    w.fromEnd(4) = U'q';
    w.fromEnd(3) = U'u';
    w.fromEnd(2) = U'e';
    w.fromEnd(1) = U'r';
    return;
  }
  if (w.size() > 8 && w.endsWith(U"atrice")) {
    w.shorten(4);
    w.fromEnd(2) = U'e';
    w.fromEnd(1) = U'r';
    return;
  }
  if (w.size() > 7 && w.endsWith(U"ateur")) {
    w.shorten(3);
    w.fromEnd(2) = U'e';
    w.fromEnd(1) = U'r';
    return;
  }
  if (w.size() > 6 && w.endsWith(U"trice")) {
    w.shorten(1);
    w.fromEnd(3) = U'e';
    w.fromEnd(2) = U'u';
    w.fromEnd(1) = U'r';
  }
  if (w.size() > 5 && w.endsWith(U"i\u00E8me")) {
    w.shorten(4);
    return;
  }
  if (w.size() > 7 && w.endsWith(U"teuse")) {
    w.shorten(2);
    w.fromEnd(1) = U'r';
    return;
  }
  if (w.size() > 6 && w.endsWith(U"teur")) {
    w.shorten(1);
    w.fromEnd(1) = U'r';
    return;
  }
  if (w.size() > 5 && w.endsWith(U"euse")) {
    w.shorten(2);
    return;
  }
  if (w.size() > 8 && w.endsWith(U"\u00E8re")) {
    w.shorten(1);
    w.fromEnd(2) = U'e';
    return;
  }
  if (w.size() > 7 && w.endsWith(U"ive")) {
    w.shorten(1);
    w.fromEnd(1) = U'f';
    return;
  }
  if (w.size() > 4 && (w.endsWith(U"folle") || w.endsWith(U"molle"))) {
    w.shorten(2);
    w.fromEnd(1) = U'u';
    return;
  }
  if (w.size() > 9 && w.endsWith(U"nnelle")) {
    w.shorten(5);
    return;
  }
  if (w.size() > 9 && w.endsWith(U"nnel")) {
    w.shorten(3);
    return;
  }
  if (w.size() > 4 && w.endsWith(U"\u00E8te")) {
    w.shorten(1);
    w.fromEnd(2) = U'e';
  }
  if (w.size() > 8 && w.endsWith(U"ique")) w.shorten(4);
  if (w.size() > 8 && w.endsWith(U"esse")) {
    w.shorten(3);
    return;
  }
  if (w.size() > 7 && w.endsWith(U"inage")) {
    w.shorten(3);
    return;
  }
  if (w.size() > 9 && w.endsWith(U"isation")) {
    w.shorten(7);
    if (w.size() > 5 && w.endsWith(U"ual")) w.fromEnd(2) = U'e';
    return;
  }
  if (w.size() > 9 && w.endsWith(U"isateur")) {
    w.shorten(7);
    return;
  }
  if (w.size() > 8 && (w.endsWith(U"ation") || w.endsWith(U"ition"))) w.shorten(5);
}

}  // namespace

void StemFrenchLight(token::TermRunes& runes) {
  if (runes.size() < 6) return;
  Word w(runes);
  rules(w);
  normalize(w);
  w.finish();
}

}  // namespace nimbo::analysis::lang::fr
