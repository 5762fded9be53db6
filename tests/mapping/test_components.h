#pragma once
// The component types the mapping itself relies on ("custom" analyzer and
// token map, the date-time parsers) plus small stand-ins, so that the
// mapping is tested without the full analysis library.
//   tokenizer "test_space": splits at spaces
//   tokenizer type "test_wrap": config "inner" names another tokenizer
//   analyzer "standard": test_space with no filters

namespace nimbo::mapping::testing {

void RegisterTestComponents();

}  // namespace nimbo::mapping::testing
