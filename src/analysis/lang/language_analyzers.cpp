/*
 * Turns each fixed language recipe into a JSON configuration in the shape the "custom" analyzer
 * takes. Under the recipe's name it registers a constructor that hands that configuration to
 * whatever "custom" constructor exists when the analyzer is built. Each configuration is built
 * once, at registration, and captured by value. The options passed at build time are ignored.
 */
#include "analysis/lang/language_analyzers.h"

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <string>

#include "analysis/analyzer.h"
#include "registry/components.h"

namespace nimbo::analysis::lang {
namespace {

// Only "fa" has a char filter. The others leave charFilters empty, so configuration() writes no
// "char_filters" key for them.
const AnalyzerRecipe kRecipes[] = {
    {"ar", {}, "unicode", {"to_lower", "stop_ar", "normalize_ar", "stemmer_ar"}},
    {"cjk", {}, "unicode", {"cjk_width", "to_lower", "cjk_bigram"}},
    {"ckb", {}, "unicode", {"normalize_ckb", "to_lower", "stop_ckb", "stemmer_ckb"}},
    {"da", {}, "unicode", {"to_lower", "stop_da", "stemmer_da_snowball"}},
    {"de", {}, "unicode", {"to_lower", "stop_de", "normalize_de", "stemmer_de_light"}},
    {"en", {}, "unicode", {"possessive_en", "to_lower", "stop_en", "stemmer_porter"}},
    {"es", {}, "unicode", {"to_lower", "stop_es", "stemmer_es_light"}},
    {"fa", {"zero_width_spaces"}, "unicode", {"normalize_ar", "normalize_fa", "to_lower", "stop_fa"}},
    {"fi", {}, "unicode", {"to_lower", "stop_fi", "stemmer_fi_snowball"}},
    {"fr", {}, "unicode", {"elision_fr", "to_lower", "stop_fr", "stemmer_fr_light"}},
    {"hi", {}, "unicode", {"to_lower", "normalize_in", "normalize_hi", "stop_hi", "stemmer_hi"}},
    {"hu", {}, "unicode", {"to_lower", "stop_hu", "stemmer_hu_snowball"}},
    {"it", {}, "unicode", {"elision_it", "to_lower", "stop_it", "stemmer_it_light"}},
    {"nl", {}, "unicode", {"to_lower", "stop_nl", "stemmer_nl_snowball"}},
    {"no", {}, "unicode", {"to_lower", "stop_no", "stemmer_no_snowball"}},
    {"pt", {}, "unicode", {"to_lower", "stop_pt", "stemmer_pt_light"}},
    {"ro", {}, "unicode", {"to_lower", "stop_ro", "stemmer_ro_snowball"}},
    {"ru", {}, "unicode", {"to_lower", "stop_ru", "stemmer_ru_snowball"}},
    {"sv", {}, "unicode", {"to_lower", "stop_sv", "stemmer_sv_snowball"}},
    {"tr", {}, "unicode", {"apostrophe", "to_lower", "stop_tr", "stemmer_tr_snowball"}},
};

// Copies the names into a JSON array of strings, keeping their order.
boost::json::array names(std::initializer_list<std::string_view> list) {
  boost::json::array array;
  for (std::string_view name : list) array.emplace_back(name);
  return array;
}

// The recipe as a "custom" analyzer configuration.
boost::json::object configuration(const AnalyzerRecipe& recipe) {
  boost::json::object config;
  if (recipe.charFilters.size() > 0) config["char_filters"] = names(recipe.charFilters);
  config["tokenizer"] = recipe.tokenizer;
  config["token_filters"] = names(recipe.tokenFilters);
  return config;
}

}  // namespace

// Returns the same static table the registration loop walks, so callers see exactly the registered
// recipes.
std::span<const AnalyzerRecipe> LanguageAnalyzerRecipes() { return kRecipes; }

void RegisterLanguageAnalyzers() {
  for (const AnalyzerRecipe& recipe : kRecipes) {
    registry::Register<Analyzer>(
        std::string(recipe.name),
        [config = configuration(recipe)](const boost::json::object&,
                                         registry::Cache& cache) -> Result<std::shared_ptr<const Analyzer>> {
          // The lookup happens on each construction, not at registration. So "custom" only has to
          // be registered by the time a language analyzer is actually built.
          const registry::Constructor<Analyzer>* custom = registry::ConstructorNamed<Analyzer>("custom");
          NIMBO_CHECK_MSG(custom != nullptr, "the custom analyzer type is not registered");
          return (*custom)(config, cache);
        });
  }
}

}  // namespace nimbo::analysis::lang
