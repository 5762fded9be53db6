#pragma once
// The analyzer type "custom": an analyzer assembled from named components.
// Configuration: "char_filters" (optional list of names), "tokenizer"
// (required name), "token_filters" (optional list of names); names resolve
// through the cache in that order, and the lists keep their given order.

#include <string_view>

namespace nimbo::analysis::analyzer {

inline constexpr std::string_view kCustomName = "custom";

void RegisterCustomAnalyzer();

}  // namespace nimbo::analysis::analyzer
