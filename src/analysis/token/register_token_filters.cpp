#include "analysis/token/register_token_filters.h"

#include "analysis/token/stop_tokens_filter.h"
#include "analysis/token/to_lower.h"
#include "registry/components.h"

namespace nimbo::analysis::token {

void RegisterTokenFilters() {
  RegisterToLower();
  registry::Register<TokenFilter>(std::string(kStopTokensName), NewStopTokensFilter);
}

}  // namespace nimbo::analysis::token
