#include "analysis/lang/register_languages.h"

#include <memory>
#include <string>

#include "analysis/lang/word_lists.h"
#include "analysis/token/elision_filter.h"
#include "analysis/token/preset_filter.h"
#include "analysis/token/stop_tokens_filter.h"
#include "analysis/token_map.h"
#include "registry/components.h"

namespace nimbo::analysis::lang {
namespace {

void registerWordList(const WordList& list) {
  registry::Register<TokenMap>(std::string(list.name), [text = list.text](const boost::json::object&,
                                                                          registry::Cache&) {
    auto map = std::make_shared<TokenMap>();
    map->LoadBytes(text);
    return Result<std::shared_ptr<const TokenMap>>(std::move(map));
  });
  if (list.name.starts_with("stop_")) {
    token::RegisterPresetFilter(std::string(list.name), token::NewStopTokensFilter, "stop_token_map", list.name);
  } else if (list.name.starts_with("articles_")) {
    // "articles_fr" serves "elision_fr".
    const std::string language(list.name.substr(list.name.find('_') + 1));
    token::RegisterPresetFilter("elision_" + language, token::NewElisionFilter, "articles_token_map", list.name);
  }
}

}  // namespace

void RegisterLanguageComponents() {
  for (const WordList& list : BuiltinWordLists()) registerWordList(list);
}

}  // namespace nimbo::analysis::lang
