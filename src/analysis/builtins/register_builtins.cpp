/*
 * Registers every built-in component family once per process. std::call_once runs the lambda on
 * the first call; a concurrent call waits for that first call to finish, and any later call does
 * nothing.
 */
#include "analysis/builtins/register_builtins.h"

#include <mutex>

#include "analysis/analyzer/custom_analyzer.h"
#include "analysis/analyzer/general_analyzers.h"
#include "analysis/char/register_char_filters.h"
#include "analysis/datetime/layouts_parser.h"
#include "analysis/lang/register_languages.h"
#include "analysis/porter/porter_stemmer.h"
#include "analysis/snowball/snowball_stemmer_filter.h"
#include "analysis/token/register_token_filters.h"
#include "analysis/tokenizer/register_tokenizers.h"
#include "analysis/tokenmap/custom_token_map.h"

namespace nimbo::analysis::builtins {

void RegisterBuiltinComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Only the registration order is decided here. Analyzers resolve their components through the
    // cache when they are built, not while being registered.
    analyzer::RegisterCustomAnalyzer();
    analyzer::RegisterGeneralAnalyzers();
    tokenizer::RegisterTokenizers();
    charfilter::RegisterCharFilters();
    tokenmap::RegisterCustomTokenMap();
    datetime::RegisterDateTimeParsers();
    token::RegisterTokenFilters();
    lang::RegisterLanguageComponents();
    porter::RegisterPorterStemmer();
    snowball::RegisterSnowballStemmers();
  });
}

}  // namespace nimbo::analysis::builtins
