/*
 * Converts instants to and from the field's stored form, a prefix-coded signed count of
 * nanoseconds since the epoch, and indexes that count at several shifted precisions.
 */
#include "document/date_time_field.h"

#include "analysis/datetime/layout.h"
#include "numeric/prefix_coded.h"

namespace nimbo::document {
namespace {

// Each shift drops 4 more low bits, so shifts 0 through 60 give 16 terms.
constexpr unsigned kPrecisionStep = 4;
constexpr int64_t kNanosPerSecond = 1'000'000'000;

}  // namespace

Result<std::unique_ptr<DateTimeField>> DateTimeField::New(std::string name, std::vector<uint64_t> arrayPositions,
                                                         const Instant& instant, analysed::FieldIndexingOptions options) {
  // The product is formed in 128 bits so that an overflow is detected instead of wrapping; 10^10
  // seconds gives 10^19 ns, above INT64_MAX.
  const __int128 nanos = static_cast<__int128>(instant.unixSeconds) * kNanosPerSecond + instant.nanos;
  if (nanos < INT64_MIN || nanos > INT64_MAX) {
    return Fail("cannot represent " +
                analysis::datetime::FormatWithLayout(instant, "2006-01-02 15:04:05.999999999 -0700 MST") +
                " in this type");
  }
  return std::make_unique<DateTimeField>(std::move(name), std::move(arrayPositions),
                                         EncodedValue{numeric::MustNewPrefixCodedInt64(static_cast<int64_t>(nanos), 0)},
                                         options);
}

Result<Instant> DateTimeField::DateTime() const {
  NIMBO_ASSIGN_OR_RETURN(auto nanos, numeric::PrefixCodedInt64(value_));
  Instant instant;
  // Floor division keeps the fraction non-negative before 1970.
  instant.unixSeconds = nanos / kNanosPerSecond;
  // C++ division truncates toward zero, so -1 ns gives quotient 0 and rest -1, which becomes
  // second -1 and nanos 999999999.
  int64_t rest = nanos % kNanosPerSecond;
  if (rest < 0) {
    rest += kNanosPerSecond;
    instant.unixSeconds -= 1;
  }
  instant.nanos = static_cast<int32_t>(rest);
  instant.zone = "UTC";
  return instant;
}

void DateTimeField::Analyze() { analyzeShifted(kPrecisionStep); }

}  // namespace nimbo::document
