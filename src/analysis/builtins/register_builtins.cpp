#include "analysis/builtins/register_builtins.h"

#include <mutex>

#include "analysis/analyzer/custom_analyzer.h"
#include "analysis/datetime/layouts_parser.h"
#include "analysis/tokenmap/custom_token_map.h"

namespace nimbo::analysis::builtins {

void RegisterBuiltinComponents() {
  static std::once_flag once;
  std::call_once(once, [] {
    analyzer::RegisterCustomAnalyzer();
    tokenmap::RegisterCustomTokenMap();
    datetime::RegisterDateTimeParsers();
  });
}

}  // namespace nimbo::analysis::builtins
