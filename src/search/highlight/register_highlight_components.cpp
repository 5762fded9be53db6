/*
 * Registers the simple fragmenter, the html and ansi formatters and three highlighters under fixed
 * names. The "simple" highlighter reads its components from configuration. "html" and "ansi"
 * ignore their configuration and pair the simple fragmenter with the formatter of the same name,
 * resolved through the registry cache when built.
 */
#include "search/highlight/register_highlight_components.h"

#include <mutex>

#include "registry/components.h"
#include "search/highlight/ansi_fragment_formatter.h"
#include "search/highlight/highlighter.h"
#include "search/highlight/html_fragment_formatter.h"
#include "search/highlight/simple_fragmenter.h"

namespace nimbo::search {
namespace {

constexpr std::string_view kSimple = "simple";
constexpr std::string_view kHtml = "html";
constexpr std::string_view kAnsi = "ansi";

// A highlighter with the simple fragmenter, the formatter of the same name
// as the highlighter, and the default separator.
registry::Constructor<Highlighter> fixedHighlighter(std::string_view formatter) {
  // Capturing the view holds up because it only ever names kHtml or kAnsi, which have static
  // storage.
  return [formatter](const boost::json::object&, registry::Cache& cache) {
    return Highlighter::Build(kSimple, formatter, std::string(Highlighter::kDefaultSeparator), cache);
  };
}

}  // namespace

void RegisterHighlightComponents() {
  static std::once_flag once;
  // call_once makes any number of calls, from any threads, register each name once.
  std::call_once(once, [] {
    registry::Register<Fragmenter>(std::string(kSimple), [](const boost::json::object& config, registry::Cache&) {
      return SimpleFragmenter::FromConfig(config);
    });
    registry::Register<FragmentFormatter>(std::string(kHtml),
                                          [](const boost::json::object& config, registry::Cache&) {
                                            return HtmlFragmentFormatter::FromConfig(config);
                                          });
    registry::Register<FragmentFormatter>(std::string(kAnsi),
                                          [](const boost::json::object& config, registry::Cache&) {
                                            return AnsiFragmentFormatter::FromConfig(config);
                                          });
    // The name "simple" serves both a fragmenter and a highlighter; registration is per component
    // kind.
    registry::Register<Highlighter>(std::string(kSimple), &Highlighter::FromConfig);
    registry::Register<Highlighter>(std::string(kHtml), fixedHighlighter(kHtml));
    registry::Register<Highlighter>(std::string(kAnsi), fixedHighlighter(kAnsi));
  });
}

}  // namespace nimbo::search
