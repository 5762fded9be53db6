#pragma once
// German: normalization of umlauts and their ae/oe/ue spellings
// ("normalize_de") and light stemming ("stemmer_de_light"), on code points.

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::lang::de {

// ä, ö, ü to a, o, u; ae, oe, ue after a consonant to a, o, u; ß to ss.
void NormalizeGerman(token::TermRunes& word);
// Folds accented vowels, then removes inflectional endings in two steps.
void StemGermanLight(token::TermRunes& word);

}  // namespace nimbo::analysis::lang::de
