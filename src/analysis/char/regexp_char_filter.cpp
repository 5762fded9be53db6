/*
 * Builds a "regexp" char filter from config. "regexp" is a required string compiled into a
 * pattern, and "replace" is an optional template that defaults to one space. A missing pattern or
 * a compile error fails with a message.
 */
#include "analysis/char/regexp_char_filter.h"

#include "registry/config_value.h"

namespace nimbo::analysis::charfilter {

Result<std::shared_ptr<const CharFilter>> NewRegexpCharFilter(const boost::json::object& config, registry::Cache&) {
  auto expr = registry::ConfigString(config, "regexp");
  if (!expr) return Fail("must specify regexp");
  auto pattern = regexp::Pattern::Compile(*expr);
  if (!pattern) return Fail("unable to build regexp char filter: " + pattern.error().message());
  const std::string_view replace = registry::ConfigString(config, "replace").value_or(" ");
  return std::make_shared<const RegexpCharFilter>(regexp::Replacement(*std::move(pattern), replace));
}

}  // namespace nimbo::analysis::charfilter
