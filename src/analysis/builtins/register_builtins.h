#pragma once
// Registers every built-in analysis component (analyzers, tokenizers,
// filters, token maps, date-time parsers) in the process-wide registry.
// Call once at start-up before any mapping is built; later calls do
// nothing, so tests may call it freely.

namespace nimbo::analysis::builtins {

void RegisterBuiltinComponents();

}  // namespace nimbo::analysis::builtins
