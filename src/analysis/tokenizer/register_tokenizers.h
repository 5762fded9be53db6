#pragma once
// Registers the tokenizers: "unicode", "whitespace", "letter", "single",
// "web", and the types "regexp" and "exception".

namespace nimbo::analysis::tokenizer {

void RegisterTokenizers();

}  // namespace nimbo::analysis::tokenizer
