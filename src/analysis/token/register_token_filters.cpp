/*
 * Adds the general-purpose token filters to the TokenFilter registry under the name constants from
 * their headers. Four filters register themselves through their own functions, and two
 * configuration-free filters go through registerStateless. Every other name maps straight to its
 * factory, which reads the configuration and cache when an index builds it.
 */
#include "analysis/token/register_token_filters.h"

#include <memory>

#include "analysis/token/apostrophe.h"
#include "analysis/token/camel_case_filter.h"
#include "analysis/token/cjk_bigram_filter.h"
#include "analysis/token/cjk_width.h"
#include "analysis/token/dict_compound_filter.h"
#include "analysis/token/elision_filter.h"
#include "analysis/token/keyword_marker_filter.h"
#include "analysis/token/length_filter.h"
#include "analysis/token/ngram_filter.h"
#include "analysis/token/normalize_unicode_filter.h"
#include "analysis/token/reverse.h"
#include "analysis/token/shingle_filter.h"
#include "analysis/token/stop_tokens_filter.h"
#include "analysis/token/to_lower.h"
#include "analysis/token/truncate_token_filter.h"
#include "analysis/token/unique_filter.h"
#include "registry/components.h"

namespace nimbo::analysis::token {
namespace {

template <typename Filter>
void registerStateless(std::string_view name) {
  // Each build makes a fresh instance. The configuration and cache are ignored, so any entries in
  // them have no effect.
  registry::Register<TokenFilter>(std::string(name), [](const boost::json::object&, registry::Cache&) {
    return Result<std::shared_ptr<const TokenFilter>>(std::make_shared<Filter>());
  });
}

// The factory is stored as it is and runs on every build with that build's configuration and
// cache.
void registerType(std::string_view name, registry::Constructor<TokenFilter> constructor) {
  registry::Register<TokenFilter>(std::string(name), std::move(constructor));
}

}  // namespace

void RegisterTokenFilters() {
  // RegisterToLower and RegisterReverse go through RegisterTermRewriter, so every build of those
  // names shares one filter instance.
  RegisterToLower();
  RegisterApostrophe();
  RegisterReverse();
  RegisterCjkWidth();
  registerStateless<CamelCaseFilter>(kCamelCaseName);
  registerStateless<UniqueFilter>(kUniqueName);
  registerType(kCjkBigramName, NewCjkBigramFilter);
  registerType(kDictCompoundName, NewDictCompoundFilter);
  registerType(kEdgeNgramName, NewEdgeNgramFilter);
  registerType(kElisionName, NewElisionFilter);
  registerType(kKeywordMarkerName, NewKeywordMarkerFilter);
  registerType(kLengthName, NewLengthFilter);
  registerType(kNgramName, NewNgramFilter);
  registerType(kNormalizeUnicodeName, NewNormalizeUnicodeFilter);
  registerType(kShingleName, NewShingleFilter);
  registerType(kStopTokensName, NewStopTokensFilter);
  registerType(kTruncateTokenName, NewTruncateTokenFilter);
}

}  // namespace nimbo::analysis::token
