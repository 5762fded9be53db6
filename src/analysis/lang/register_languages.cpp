/*
 * Registers the language components in one pass. Each built-in word list becomes a token map
 * constructor and, depending on its name prefix, also a stop or elision preset filter. The
 * code-point normalizers and stemmers become term rewriters, and the language analyzers are
 * registered last. The analyzers refer to these components only by name, and the lookup happens
 * when an analyzer is built.
 */
#include "analysis/lang/register_languages.h"

#include <memory>
#include <string>

#include "analysis/lang/ar/arabic.h"
#include "analysis/lang/ckb/sorani.h"
#include "analysis/lang/de/german.h"
#include "analysis/lang/en/english.h"
#include "analysis/lang/es/spanish.h"
#include "analysis/lang/fa/persian.h"
#include "analysis/lang/fr/french.h"
#include "analysis/lang/hi/hindi.h"
#include "analysis/lang/in/indic.h"
#include "analysis/lang/it/italian.h"
#include "analysis/lang/language_analyzers.h"
#include "analysis/lang/pt/portuguese.h"
#include "analysis/lang/word_lists.h"
#include "analysis/token/elision_filter.h"
#include "analysis/token/preset_filter.h"
#include "analysis/token/stop_tokens_filter.h"
#include "analysis/token/term_rewrite_filter.h"
#include "analysis/token_map.h"
#include "registry/components.h"

namespace nimbo::analysis::lang {
namespace {

void registerWordList(const WordList& list) {
  // Each construction makes a fresh TokenMap parsed from the embedded text. The captured view
  // points into static storage that lives for the whole process.
  registry::Register<TokenMap>(std::string(list.name), [text = list.text](const boost::json::object&,
                                                                          registry::Cache&) {
    auto map = std::make_shared<TokenMap>();
    map->LoadBytes(text);
    return Result<std::shared_ptr<const TokenMap>>(std::move(map));
  });
  // The list's name decides its filter. A "stop_" list gets a preset filter of the same name, with
  // the list's name passed as "stop_token_map". An "articles_" list gets "elision_" plus its
  // language, with the list's name passed as "articles_token_map". Any other list is only a token
  // map.
  if (list.name.starts_with("stop_")) {
    token::RegisterPresetFilter(std::string(list.name), token::NewStopTokensFilter, "stop_token_map", list.name);
  } else if (list.name.starts_with("articles_")) {
    // "articles_fr" serves "elision_fr".
    const std::string language(list.name.substr(list.name.find('_') + 1));
    token::RegisterPresetFilter("elision_" + language, token::NewElisionFilter, "articles_token_map", list.name);
  }
}

// Only stemmer_ckb and stemmer_hi are registered with KeywordPolicy::kHonour; every other rewriter
// here uses kIgnore.
void registerNormalizersAndStemmers() {
  using token::KeywordPolicy;
  using token::RegisterTermRewriter;
  using token::RewriteRunes;
  RegisterTermRewriter("normalize_ar", RewriteRunes<ar::NormalizeArabic>, KeywordPolicy::kIgnore);
  RegisterTermRewriter("normalize_ckb", RewriteRunes<ckb::NormalizeSorani>, KeywordPolicy::kIgnore);
  RegisterTermRewriter("normalize_de", RewriteRunes<de::NormalizeGerman>, KeywordPolicy::kIgnore);
  RegisterTermRewriter("normalize_fa", RewriteRunes<fa::NormalizePersian>, KeywordPolicy::kIgnore);
  RegisterTermRewriter("normalize_hi", RewriteRunes<hi::NormalizeHindi>, KeywordPolicy::kIgnore);
  RegisterTermRewriter("normalize_in", RewriteRunes<in::NormalizeIndic>, KeywordPolicy::kIgnore);
  // This is the one rewriter passed directly instead of wrapped in RewriteRunes.
  RegisterTermRewriter("possessive_en", en::RemovePossessive, KeywordPolicy::kIgnore);
  RegisterTermRewriter("stemmer_ar", RewriteRunes<ar::StemArabic>, KeywordPolicy::kIgnore);
  RegisterTermRewriter("stemmer_ckb", RewriteRunes<ckb::StemSorani>, KeywordPolicy::kHonour);
  RegisterTermRewriter("stemmer_hi", RewriteRunes<hi::StemHindi>, KeywordPolicy::kHonour);
  RegisterTermRewriter("stemmer_de_light", RewriteRunes<de::StemGermanLight>, KeywordPolicy::kIgnore);
  RegisterTermRewriter("stemmer_es_light", RewriteRunes<es::StemSpanishLight>, KeywordPolicy::kIgnore);
  RegisterTermRewriter("stemmer_fr_light", RewriteRunes<fr::StemFrenchLight>, KeywordPolicy::kIgnore);
  RegisterTermRewriter("stemmer_fr_min", RewriteRunes<fr::StemFrenchMinimal>, KeywordPolicy::kIgnore);
  RegisterTermRewriter("stemmer_it_light", RewriteRunes<it::StemItalianLight>, KeywordPolicy::kIgnore);
  RegisterTermRewriter("stemmer_pt_light", RewriteRunes<pt::StemPortugueseLight>, KeywordPolicy::kIgnore);
}

}  // namespace

void RegisterLanguageComponents() {
  for (const WordList& list : BuiltinWordLists()) registerWordList(list);
  registerNormalizersAndStemmers();
  RegisterLanguageAnalyzers();
}

}  // namespace nimbo::analysis::lang
