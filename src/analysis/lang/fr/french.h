#pragma once
// French light ("stemmer_fr_light") and minimal ("stemmer_fr_min")
// stemming, on code points.

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::lang::fr {

// Words of six or more code points: removes plural marks, rewrites or
// removes derivational and inflectional endings, then normalizes the rest
// (accents, doubled letters, a final -ie, -r, -e).
void StemFrenchLight(token::TermRunes& word);
// Words of six or more code points: -aux to -al, then plural and feminine
// marks and a doubled final letter.
void StemFrenchMinimal(token::TermRunes& word);

}  // namespace nimbo::analysis::lang::fr
