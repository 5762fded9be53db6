#pragma once
// The general-purpose analyzers, each a fixed assembly of components named
// in the cache, so that an index that defines its own component under one
// of those names changes the analyzer for that index:
//
//   "keyword"   tokenizer "single"
//   "simple"    tokenizer "letter",  filters "to_lower"
//   "standard"  tokenizer "unicode", filters "to_lower", "stop_en"
//   "web"       tokenizer "web",     filters "to_lower", "stop_en"

namespace nimbo::analysis::analyzer {

void RegisterGeneralAnalyzers();

}  // namespace nimbo::analysis::analyzer
