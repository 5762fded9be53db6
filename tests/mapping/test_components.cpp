/*
 * Registers, at most once per process, the custom analyzer, custom token map and date-time parser
 * types, plus three small tokenizer and analyzer factories, so mapping tests can build analysis
 * components by name. Each factory receives its JSON config and a registry cache. "test_wrap" and
 * "standard" resolve another tokenizer by name through that cache, so they depend on "test_space"
 * being registered in the same call.
 */
#include "test_components.h"

#include <memory>
#include <mutex>

#include "analysis/analyzer.h"
#include "analysis/analyzer/custom_analyzer.h"
#include "analysis/datetime/layouts_parser.h"
#include "analysis/tokenizer.h"
#include "analysis/tokenmap/custom_token_map.h"
#include "registry/cache.h"
#include "registry/components.h"
#include "registry/config_value.h"

namespace nimbo::mapping::testing {
namespace {

// Splits only at runs of the space character; tabs and newlines stay inside terms. Start and End
// are byte offsets into the input, and End is exclusive.
class SpaceTokenizer final : public analysis::Tokenizer {
 public:
  analysis::TokenStream Tokenize(std::string_view input) const override {
    analysis::TokenStream tokens;
    size_t i = 0;
    while (i < input.size()) {
      while (i < input.size() && input[i] == ' ') ++i;
      const size_t start = i;
      while (i < input.size() && input[i] != ' ') ++i;
      if (i > start) {
        // Positions count from 1 in the order tokens are found. For "  ab c" this gives ab at
        // [2,4) with position 1, and c at [5,6) with position 2.
        tokens.push_back(analysis::Token{.Start = static_cast<int64_t>(start),
                                         .End = static_cast<int64_t>(i),
                                         .Term = std::string(input.substr(start, i - start)),
                                         .Position = static_cast<int64_t>(tokens.size() + 1)});
      }
    }
    return tokens;
  }
};

}  // namespace

void RegisterTestComponents() {
  static std::once_flag once;
  // call_once lets several tests call this, concurrently or not, while the registrations run only
  // once.
  std::call_once(once, [] {
    analysis::analyzer::RegisterCustomAnalyzer();
    analysis::tokenmap::RegisterCustomTokenMap();
    analysis::datetime::RegisterDateTimeParsers();
    registry::Register<analysis::Tokenizer>(
        "test_space", [](const boost::json::object&, registry::Cache&) -> Result<std::shared_ptr<const analysis::Tokenizer>> {
          return std::make_shared<SpaceTokenizer>();
        });
    registry::Register<analysis::Tokenizer>(
        "test_wrap",
        [](const boost::json::object& config, registry::Cache& cache) -> Result<std::shared_ptr<const analysis::Tokenizer>> {
          auto inner = registry::ConfigString(config, "inner");
          // Without a string "inner" entry, creating the tokenizer fails with this message.
          if (!inner) return Fail("must specify inner");
          // Returns the named inner tokenizer itself rather than wrapping it, so "test_wrap"
          // behaves exactly like the tokenizer it names.
          return cache.Named<analysis::Tokenizer>(*inner);
        });
    registry::Register<analysis::Analyzer>(
        "standard", [](const boost::json::object&, registry::Cache& cache) -> Result<std::shared_ptr<const analysis::Analyzer>> {
          auto tokenizer = cache.Named<analysis::Tokenizer>("test_space");
          // An error from resolving "test_space" becomes the analyzer's error.
          if (!tokenizer) return Fail(tokenizer.error());
          return std::make_shared<analysis::Analyzer>(std::vector<std::shared_ptr<const analysis::CharFilter>>{},
                                                      *tokenizer,
                                                      std::vector<std::shared_ptr<const analysis::TokenFilter>>{});
        });
  });
}

}  // namespace nimbo::mapping::testing
