/*
 * Turns the configuration map into a TesselConfig. Small readers copy a boolean or string only
 * when it is present and of the right kind. Numbers and durations are converted with their own
 * error messages. The forced plugin is resolved before the path is checked, which gives the
 * failure order the header lists. Absent keys keep TesselConfig's defaults, except "path", whose
 * absence fails.
 */
#include "index/tessel/tessel_config.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

#include "util/duration.h"

namespace nimbo::tessel {
namespace {

const boost::json::value* member(const boost::json::object& config, std::string_view key) {
  auto it = config.find(key);
  return it == config.end() ? nullptr : &it->value();
}

// An integer, or a float truncated toward zero (saturating at the int64
// range); anything else is an error.
Result<int64_t> parseToInteger(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::int64: return value.get_int64();
    case boost::json::kind::uint64:
      // Values above the int64 range clamp to its maximum, so 2^64-1 becomes 9223372036854775807.
      return static_cast<int64_t>(std::min<uint64_t>(value.get_uint64(), std::numeric_limits<int64_t>::max()));
    case boost::json::kind::double_: {
      const double d = std::trunc(value.get_double());
      // 2^63 is exactly representable as a double, while int64's maximum is not, so bounds are
      // compared against it before casting. For example, 1e19 gives the maximum, -3.7 truncates to
      // -3, and -2^63 itself still fits.
      constexpr double kTwoTo63 = 9223372036854775808.0;
      if (d >= kTwoTo63) return std::numeric_limits<int64_t>::max();
      if (d < -kTwoTo63) return std::numeric_limits<int64_t>::min();
      return static_cast<int64_t>(d);
    }
    default: return Fail("expects int or float64 value");
  }
}

Result<std::chrono::nanoseconds> parseToDuration(const boost::json::value& value) {
  // Only strings are accepted, so a bare number of nanoseconds fails here.
  if (!value.is_string()) return Fail("expects a duration string");
  return ParseDuration(value.get_string());
}

void readBool(const boost::json::object& config, std::string_view key, bool& out) {
  // A value of the wrong kind leaves `out` untouched, keeping its default.
  if (const auto* v = member(config, key); v != nullptr && v->is_bool()) out = v->get_bool();
}

void readString(const boost::json::object& config, std::string_view key, std::string& out) {
  if (const auto* v = member(config, key); v != nullptr && v->is_string()) out = std::string_view(v->get_string());
}

// A numeric "forceSegmentVersion" chooses the plugin together with
// "forceSegmentType"; a type "" or version 0 keeps the default.
Status readForcedPlugin(const boost::json::object& config, segment::SegmentPlugin*& plugin) {
  const auto* versionValue = member(config, "forceSegmentVersion");
  if (versionValue == nullptr) return {};
  const Result<int64_t> version = parseToInteger(*versionValue);
  // A non-numeric version is ignored rather than reported, as the header promises.
  if (!version) return {};
  const auto* typeValue = member(config, "forceSegmentType");
  if (typeValue == nullptr || !typeValue->is_string()) {
    return Fail(fmt::format("forceSegmentVersion set to {}, must also specify forceSegmentType", *version));
  }
  const std::string_view type = typeValue->get_string();
  const auto version32 = static_cast<uint32_t>(*version);
  if (type.empty() || version32 == 0) return {};
  NIMBO_ASSIGN_OR_RETURN(plugin, SegmentPluginFor(type, version32));
  return {};
}

}  // namespace

Result<TesselConfig> ParseTesselConfig(const boost::json::object& config) {
  TesselConfig parsed;
  readBool(config, "read_only", parsed.readOnly);
  readBool(config, "unsafe_batch", parsed.unsafeBatch);
  readString(config, "eventCallbackName", parsed.eventCallbackName);
  readString(config, "asyncErrorCallbackName", parsed.asyncErrorCallbackName);
  NIMBO_RETURN_IF_ERROR(readForcedPlugin(config, parsed.plugin));

  const auto* path = member(config, "path");
  if (path == nullptr || !path->is_string()) return Fail("must specify path");
  parsed.path = std::string_view(path->get_string());
  // This runs after "unsafe_batch" was read, so an in-memory index is unsafe even if the map says
  // false.
  if (parsed.path.empty()) parsed.unsafeBatch = true;

  if (const auto* timeout = member(config, "karst_timeout")) {
    const Result<std::chrono::nanoseconds> duration = parseToDuration(*timeout);
    if (!duration) return Fail("invalid duration specified for karst_timeout: " + duration.error().message());
    parsed.karstTimeout = *duration;
  }

  if (const auto* keep = member(config, "numSnapshotsToKeep")) {
    const Result<int64_t> count = parseToInteger(*keep);
    if (!count) return Fail("numSnapshotsToKeep parse err: " + count.error().message());
    // Zero or negative counts keep the default of 1, preserving the at-least-one rule.
    if (*count > 0) parsed.numSnapshotsToKeep = *count;
  }

  // The raw values are kept as they are and parsed later by the persister and merger.
  if (const auto* options = member(config, "tesselPersisterOptions")) parsed.persisterOptions = *options;
  if (const auto* options = member(config, "tesselMergePlanOptions")) parsed.mergePlanOptions = *options;
  return parsed;
}

}  // namespace nimbo::tessel
