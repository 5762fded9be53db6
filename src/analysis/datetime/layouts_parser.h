#pragma once
// A date-time parser that tries an ordered list of layouts; the first one
// that parses the whole input wins.

#include <string>
#include <vector>

#include "analysis/date_time_parser.h"

namespace nimbo::analysis::datetime {

class LayoutsParser final : public DateTimeParser {
 public:
  explicit LayoutsParser(std::vector<std::string> layouts) : layouts_(std::move(layouts)) {}

  // Fails with kErrInvalidDateTime when no layout parses `text`.
  Result<Instant> ParseDateTime(std::string_view text) const override;

  const std::vector<std::string>& layouts() const { return layouts_; }

 private:
  std::vector<std::string> layouts_;
};

// The types "flexiblefmt" (layouts from the configuration's "layouts") and
// "dateTimeOptional" (RFC 3339 with and without fraction, without zone,
// with a space for "T", and a date alone).
void RegisterDateTimeParsers();

inline constexpr std::string_view kFlexibleFmtName = "flexiblefmt";
inline constexpr std::string_view kDateTimeOptionalName = "dateTimeOptional";

}  // namespace nimbo::analysis::datetime
