#pragma once
// Accent folding shared by the Romance light stemmers: à á â ä to a, è é ê ë
// to e, ì í î ï to i, ò ó ô ö to o, ù ú û ü to u.

#include "analysis/token/term_runes.h"

namespace nimbo::analysis::lang {

void FoldAccentedVowels(token::TermRunes& word);

}  // namespace nimbo::analysis::lang
