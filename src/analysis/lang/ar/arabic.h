#pragma once
// Arabic: orthographic normalization ("normalize_ar") and light stemming
// ("stemmer_ar"), on code points.

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::lang::ar {

// Alef forms to bare alef, teh marbuta to heh, alef maksura to yeh; tatweel
// and harakat removed.
void NormalizeArabic(token::TermRunes& word);
// Removes one definite-article or conjunction prefix, then common suffixes.
void StemArabic(token::TermRunes& word);

}  // namespace nimbo::analysis::lang::ar
