#pragma once
// Persian orthographic normalization ("normalize_fa"), on code points. The
// Persian analyzer runs it after the Arabic normalizer.

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::lang::fa {

// Keheh to kaf, heh forms to heh, farsi yeh and yeh barree to yeh; hamza
// above removed.
void NormalizePersian(token::TermRunes& word);

}  // namespace nimbo::analysis::lang::fa
