/*
 * Builds the terminal formatter from configuration and marks terms through the shared AppendMarked
 * walk.
 */
#include "search/highlight/ansi_fragment_formatter.h"

#include "registry/config_value.h"
#include "search/highlight/marked_text.h"

namespace nimbo::search {
namespace {

// Terminal output needs no escaping, so text is copied unchanged.
void appendPlain(std::string& out, std::string_view text) { out.append(text); }

}  // namespace

Result<std::shared_ptr<const FragmentFormatter>> AnsiFragmentFormatter::FromConfig(
    const boost::json::object& config) {
  // A missing "color" falls back to kDefaultColor; this never fails.
  return std::make_shared<const AnsiFragmentFormatter>(
      std::string(registry::ConfigString(config, "color").value_or(kDefaultColor)));
}

void AnsiFragmentFormatter::Format(const Fragment& fragment, std::span<const TermLocation> locations,
                                   std::string& out) const {
  AppendMarked(fragment, locations, color_, kReset, &appendPlain, out);
}

}  // namespace nimbo::search
