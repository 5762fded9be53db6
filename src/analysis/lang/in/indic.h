#pragma once
// Indic normalization ("normalize_in") for the Devanagari, Bengali,
// Gurmukhi, Gujarati, Oriya, Tamil, Telugu, Kannada and Malayalam blocks:
// a base character followed by a combining sign is replaced by the single
// precomposed character they spell, where one exists.

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::lang::in {

void NormalizeIndic(token::TermRunes& word);

}  // namespace nimbo::analysis::lang::in
