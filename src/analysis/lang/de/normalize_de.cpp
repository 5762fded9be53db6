/*
 * Copies the word into a new buffer while a three-state machine remembers the previous letter. An
 * e that directly follows an umlautable vowel is dropped.
 */
#include "analysis/lang/de/german.h"

namespace nimbo::analysis::lang::de {
namespace {

enum class State { kOther, kVowel, kUmlautable };

}  // namespace

void NormalizeGerman(token::TermRunes& word) {
  token::TermRunes::Storage& in = word.storage();
  token::TermRunes::Storage out;
  State state = State::kOther;
  for (char32_t c : in) {
    switch (c) {
      case U'a': case U'o': state = State::kUmlautable; break;
      // u is umlautable only after a non-vowel. In "blaue" the u follows a, so the e stays, while
      // "goethe" becomes "gothe" because a and o always qualify.
      case U'u': state = state == State::kOther ? State::kUmlautable : State::kVowel; break;
      case U'e':
        if (state == State::kUmlautable) {
          state = State::kVowel;
          continue;
        }
        state = State::kVowel;
        break;
      case U'i': case U'q': case U'y': state = State::kVowel; break;
      case U'\u00E4': c = U'a'; state = State::kVowel; break;
      case U'\u00F6': c = U'o'; state = State::kVowel; break;
      case U'\u00FC': c = U'u'; state = State::kVowel; break;
      case U'\u00DF':
        out.push_back(U's');
        c = U's';
        state = State::kOther;
        break;
      default: state = State::kOther; break;
    }
    out.push_back(c);
  }
  in = std::move(out);
}

}  // namespace nimbo::analysis::lang::de
