#pragma once
// Small components registered for the mapping tests, so that mappings can
// name analyzers and tokenizers without the real analysis library.
//   tokenizer "test_space": splits at spaces
//   tokenizer type "test_wrap": config "inner" names another tokenizer
//   analyzer "standard": test_space with no filters

namespace nimbo::mapping::testing {

void RegisterTestComponents();

}  // namespace nimbo::mapping::testing
