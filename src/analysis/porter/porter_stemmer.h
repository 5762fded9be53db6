#pragma once
// "stemmer_porter": the Porter stemming algorithm (M. F. Porter, 1980; steps
// 1a, 1b, 1c, 2, 3, 4, 5a, 5b) on a term's code points as they are, without
// lower-casing: only a, e, i, o, u, and y after a consonant, are vowels, so
// upper-case letters count as consonants. Terms of one or two code points
// are left alone, and so are tokens with KeyWord set.

#include <string>
#include <string_view>

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::porter {

inline constexpr std::string_view kPorterName = "stemmer_porter";

// Stems `word` in place.
void PorterStem(token::TermRunes& word);
// Invalid UTF-8 bytes become U+FFFD (see term_runes.h).
void PorterStemTerm(std::string& term);

void RegisterPorterStemmer();

}  // namespace nimbo::analysis::porter
