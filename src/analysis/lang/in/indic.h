#pragma once
// Indic normalization ("normalize_in") for the Devanagari, Bengali,
// Gurmukhi, Gujarati, Oriya, Tamil, Telugu, Kannada and Malayalam blocks:
// a base character followed by one or two signs is replaced by the single
// precomposed character they spell, by one table of sequences shared by the
// scripts (their blocks are laid out in parallel), each row marked with the
// scripts that have it. Each position composes at most once, left to right.

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::lang::in {

void NormalizeIndic(token::TermRunes& word);

}  // namespace nimbo::analysis::lang::in
