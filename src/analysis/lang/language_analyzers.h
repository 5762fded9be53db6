#pragma once
// The 20 language analyzers ("ar", "cjk", ... "tr"): fixed recipes of a
// tokenizer and filters. Each is assembled like a "custom" analyzer, with
// every name resolved through the cache it is built in, so an index that
// defines its own component under one of those names changes the analyzer
// for that index.

#include <initializer_list>
#include <span>
#include <string_view>

namespace nimbo::analysis::lang {

struct AnalyzerRecipe {
  std::string_view name;
  std::initializer_list<std::string_view> charFilters;
  std::string_view tokenizer;
  std::initializer_list<std::string_view> tokenFilters;
};

std::span<const AnalyzerRecipe> LanguageAnalyzerRecipes();

void RegisterLanguageAnalyzers();

}  // namespace nimbo::analysis::lang
