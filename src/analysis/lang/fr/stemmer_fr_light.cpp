/*
 * Wraps the term in Word, which keeps a working length apart from the storage, so rules can
 * shorten that length and overwrite the code points just before it. The storage is cut to that
 * length once, in finish. Words of six or more code points pass through the plural and suffix
 * rules, then through normalize.
 */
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
  // Counts back from the working length, not from the storage end. Callers check sizes first,
  // since k must not exceed size().
  char32_t& fromEnd(size_t k) { return w_[n_ - k]; }  // k = 1 is the last
  char32_t at(size_t i) const { return w_[i]; }
  void shorten(size_t k) { n_ -= k; }
  // Erasing from storage leaves the tail past n_ the same length, so finish still removes the
  // right count.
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
    // i stays put after an erase, so a run of three equal letters shrinks to one. Digits are never
    // merged, because they are not letters.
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
    // Each test sees the length left by the one before it, all under the single size check above.
    if (w.fromEnd(1) == U'r') w.shorten(1);
    if (w.fromEnd(1) == U'e') w.shorten(1);
    if (w.fromEnd(1) == U'e') w.shorten(1);
    if (w.fromEnd(1) == w.fromEnd(2) && isLetter(w.fromEnd(1))) w.shorten(1);
  }
}

// One suffix rule: a word longer than `longerThan` that ends in `suffix`
// gets `replacement` (never longer than the suffix) in its place; `then`
// refines the result; `stop` ends the rules.
struct SuffixRule {
  size_t longerThan;
  std::u32string_view suffix;
  std::u32string_view replacement;
  bool stop;
  void (*then)(Word&) = nullptr;
};

void ementThen(Word& w) {
  if (w.size() > 3 && w.endsWith(U"ive")) {
    w.shorten(1);
    w.fromEnd(1) = U'f';
  }
}

void isationThen(Word& w) {
  // For example, "actualisation" loses "isation" to give "actual", which this step turns into
  // "actuel".
  if (w.size() > 5 && w.endsWith(U"ual")) w.fromEnd(2) = U'e';
}

// In the order they are tried.
constexpr SuffixRule kSuffixRules[] = {
    {9, U"issement", U"ir", true},
    {8, U"issant", U"ir", true},
    {6, U"ement", U"e", true, ementThen},
    {11, U"ficatrice", U"fier", true},
    {10, U"ficateur", U"fier", true},
    {9, U"catrice", U"quer", true},
    {8, U"cateur", U"quer", true},
    {8, U"atrice", U"er", true},
    {7, U"ateur", U"er", true},
    {6, U"trice", U"teur", false},
    {5, U"i\u00E8me", U"", true},
    {7, U"teuse", U"ter", true},
    {6, U"teur", U"ter", true},
    {5, U"euse", U"eu", true},
    {8, U"\u00E8re", U"er", true},
    {7, U"ive", U"if", true},
    {4, U"folle", U"fou", true},
    {4, U"molle", U"mou", true},
    {9, U"nnelle", U"n", true},
    {9, U"nnel", U"n", true},
    {4, U"\u00E8te", U"et", false},
    {8, U"ique", U"", false},
    {8, U"esse", U"e", true},
    {7, U"inage", U"in", true},
    {9, U"isation", U"", true, isationThen},
    {9, U"isateur", U"", true},
    {8, U"ation", U"", true},
    {8, U"ition", U"", true},
};

// The derivational and inflectional rules; the caller normalizes after.
void rules(Word& w) {
  // "chevaux" gets l over its u and loses the x, giving "cheval". With e before -aux, as in
  // "bateaux", only the x goes.
  if (w.size() > 5 && w.fromEnd(1) == U'x') {
    if (w.fromEnd(3) == U'a' && w.fromEnd(2) == U'u' && w.fromEnd(4) != U'e') w.fromEnd(2) = U'l';
    w.shorten(1);
  }
  if (w.size() > 3 && w.fromEnd(1) == U'x') w.shorten(1);
  if (w.size() > 3 && w.fromEnd(1) == U's') w.shorten(1);

  for (const SuffixRule& rule : kSuffixRules) {
    if (w.size() <= rule.longerThan || !w.endsWith(rule.suffix)) continue;
    // Replacements are never longer than their suffix, so the word shortens by the difference and
    // the replacement overwrites its last code points. For example, "activement" becomes "active",
    // which ementThen turns into "actif".
    w.shorten(rule.suffix.size() - rule.replacement.size());
    for (size_t i = 0; i < rule.replacement.size(); ++i) {
      w.fromEnd(rule.replacement.size() - i) = rule.replacement[i];
    }
    if (rule.then != nullptr) rule.then(w);
    // A rule without stop lets later rules see the ending it just rewrote.
    if (rule.stop) return;
  }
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
