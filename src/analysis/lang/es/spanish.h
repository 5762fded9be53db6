#pragma once
// Spanish light stemming ("stemmer_es_light"), on code points.

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::lang::es {

// Words of five or more code points: folds accented vowels, then removes a
// final vowel or a plural ending (-ces becomes -z).
void StemSpanishLight(token::TermRunes& word);

}  // namespace nimbo::analysis::lang::es
