#pragma once
// Date-times in query JSON. They are read by one registered parser, looked
// up in the process-wide component cache so that no index's custom
// date-time parsers apply to queries, and written back in
// RFC 3339 without fractional seconds. The zero instant (year 1, January 1,
// 00:00:00 UTC) stands for an absent bound: it is written as
// 0001-01-01T00:00:00Z and reads back as absent.

#include <string>
#include <string_view>

#include "analysis/datetime/layout.h"
#include "util/error.h"
#include "util/instant.h"

namespace nimbo::search {

// The registered date-time parser that reads query date-times.
inline constexpr std::string_view QueryDateTimeParser = "dateTimeOptional";
// The layout query date-times are written in.
inline constexpr std::string_view QueryDateTimeFormat = analysis::datetime::kRFC3339;

struct NimboQueryTime {
  Instant Time = ZeroInstant();

  // Reads `text` with QueryDateTimeParser; its error when it rejects the
  // text. The parser must be registered (the builtin components).
  static Result<NimboQueryTime> Parse(std::string_view text);

  static Instant ZeroInstant() { return Instant{kZeroUnixSeconds, 0, 0, "UTC"}; }
  bool IsZero() const { return Time.unixSeconds == kZeroUnixSeconds && Time.nanos == 0; }
  // The JSON text, in QueryDateTimeFormat.
  std::string String() const;

  static constexpr int64_t kZeroUnixSeconds = -62135596800;
};

}  // namespace nimbo::search
