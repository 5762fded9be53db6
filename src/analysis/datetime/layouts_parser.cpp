/*
 * Registers two factories that build a LayoutsParser, one from the configured "layouts" array and
 * one from a fixed list. Parsing tries the stored layouts in order with TryParseWithLayout and
 * returns the first success.
 */
#include "analysis/datetime/layouts_parser.h"

#include <memory>

#include "analysis/datetime/layout.h"
#include "registry/components.h"
#include "registry/config_value.h"

namespace nimbo::analysis::datetime {
namespace {

Result<std::shared_ptr<const DateTimeParser>> newFlexibleFmt(const boost::json::object& config, registry::Cache&) {
  const boost::json::array* list = registry::ConfigList(config, "layouts");
  // Only a missing list fails. An empty array yields a parser that rejects every input, and
  // entries that are not strings are skipped.
  if (list == nullptr) return Fail("must specify layouts");
  std::vector<std::string> layouts;
  for (const boost::json::value& layout : *list) {
    if (layout.is_string()) layouts.emplace_back(layout.get_string());
  }
  return std::make_shared<LayoutsParser>(std::move(layouts));
}

Result<std::shared_ptr<const DateTimeParser>> newDateTimeOptional(const boost::json::object&, registry::Cache&) {
  return std::make_shared<LayoutsParser>(std::vector<std::string>{
      std::string(kRFC3339Nano), std::string(kRFC3339), "2006-01-02T15:04:05", "2006-01-02 15:04:05",
      "2006-01-02"});
}

}  // namespace

Result<Instant> LayoutsParser::ParseDateTime(std::string_view text) const {
  for (const std::string& layout : layouts_) {
    // Failures of single layouts are discarded, so the list order decides which reading wins when
    // several layouts fit.
    if (auto instant = TryParseWithLayout(layout, text)) return std::move(*instant);
  }
  return Fail(std::string(kErrInvalidDateTime));
}

void RegisterDateTimeParsers() {
  registry::Register<DateTimeParser>(std::string(kFlexibleFmtName), newFlexibleFmt);
  registry::Register<DateTimeParser>(std::string(kDateTimeOptionalName), newDateTimeOptional);
}

}  // namespace nimbo::analysis::datetime
