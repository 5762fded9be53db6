#pragma once
// Registers a filter instance that is a filter type with one fixed
// configuration entry, such as "stop_en" (the stop filter over the token map
// "stop_en") or "elision_fr". The instance resolves its word list through
// the cache it is built in, so an index that defines its own list under that
// name changes the instance for that index.

#include <string>
#include <string_view>

#include "analysis/token_filter.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::token {

void RegisterPresetFilter(std::string name, registry::Constructor<TokenFilter> type, std::string_view key,
                          std::string_view value);

}  // namespace nimbo::analysis::token
