#pragma once
// Portuguese light stemming ("stemmer_pt_light"), on code points.

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::lang::pt {

// Words of four or more code points: removes plural and adverb endings,
// normalizes feminine endings, removes a final vowel, folds accents.
void StemPortugueseLight(token::TermRunes& word);

}  // namespace nimbo::analysis::lang::pt
