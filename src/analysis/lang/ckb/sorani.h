#pragma once
// Sorani Kurdish: orthographic normalization ("normalize_ckb") and stemming
// ("stemmer_ckb"), on code points.

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::lang::ckb {

// Arabic letter forms to their Sorani forms, word-final heh to ae, initial
// reh to rreh; zero width non-joiners, tatweel, harakat and other format
// characters removed.
void NormalizeSorani(token::TermRunes& word);
// Removes postpositions, possessive pronouns, then one of the article and
// plural endings, each guarded by a minimum length.
void StemSorani(token::TermRunes& word);

}  // namespace nimbo::analysis::lang::ckb
