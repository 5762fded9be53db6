#pragma once
// Parses the text of a date-time value into an instant. Implementations are
// immutable and shared by every task of an index.

#include <string_view>

#include "util/error.h"
#include "util/instant.h"

namespace nimbo::analysis {

inline constexpr std::string_view kErrInvalidDateTime = "unable to parse datetime with any of the layouts";

class DateTimeParser {
 public:
  // The noun of this kind of component in the registry's messages.
  static constexpr std::string_view kComponentNoun = "date time parser";

  virtual ~DateTimeParser() = default;
  virtual Result<Instant> ParseDateTime(std::string_view text) const = 0;
};

}  // namespace nimbo::analysis
