#pragma once
// Italian light stemming ("stemmer_it_light"), on code points.

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::lang::it {

// Words of six or more code points: folds accented vowels, then removes the
// final vowel (with an i or h before it where the ending has one).
void StemItalianLight(token::TermRunes& word);

}  // namespace nimbo::analysis::lang::it
