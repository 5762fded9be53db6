#pragma once
// Hindi: orthographic normalization ("normalize_hi") and light stemming
// ("stemmer_hi"), on code points.

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::lang::hi {

// Chandrabindu and dead n to anusvara, nukta forms to their base consonants,
// vowel variants to single forms; nukta, virama, ZWJ and ZWNJ removed.
void NormalizeHindi(token::TermRunes& word);
// Removes the longest inflectional suffix of 5 to 1 code points that leaves
// enough of the word.
void StemHindi(token::TermRunes& word);

}  // namespace nimbo::analysis::lang::hi
