#pragma once
// Registers the language components: word lists as token maps with their
// stop and elision filters, normalizers, stemmers and language analyzers.

namespace nimbo::analysis::lang {

void RegisterLanguageComponents();

}  // namespace nimbo::analysis::lang
