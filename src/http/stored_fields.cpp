/*
 * Builds the "fields" object of a stored document. Each field is turned into a JSON value
 * according to its kind, values are gathered per field name in a map, and each name is then
 * written either as one value or as an array of its values.
 */
#include "http/stored_fields.h"

#include <boost/json/value.hpp>
#include <ctime>
#include <fmt/core.h>
#include <map>
#include <optional>
#include <vector>

#include "util/json_writer.h"

namespace nimbo::http {
namespace {

// Example: unixSeconds 0 with nanos 500000000 gives "1970-01-01T00:00:00" plus ".5" plus "Z". With
// nanos 0, no fraction is written.
std::string formatUtcRfc3339(const Instant& instant) {
  std::tm utc{};
  const std::time_t seconds = static_cast<std::time_t>(instant.unixSeconds);
  gmtime_r(&seconds, &utc);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", utc.tm_year + 1900, utc.tm_mon + 1,
                                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  if (instant.nanos != 0) {
    std::string fraction = fmt::format("{:09}", instant.nanos);
    while (fraction.back() == '0') fraction.pop_back();
    out += "." + fraction;
  }
  return out + "Z";
}

// The value a field contributes, or nullopt when its kind contributes none.
std::optional<boost::json::value> fieldValue(const analysed::Field& field) {
  // The kinds are tried in turn with dynamic_cast, and the first one that matches decides the
  // value.
  if (const auto* text = dynamic_cast<const analysed::TextValue*>(&field)) {
    return boost::json::value(boost::json::string_view(text->Text().data(), text->Text().size()));
  }
  if (const auto* numeric = dynamic_cast<const analysed::NumericValue*>(&field)) {
    auto number = numeric->Number();
    // A number that does not decode becomes a JSON null rather than being skipped, so the name
    // still gets a member.
    return number ? boost::json::value(*number) : boost::json::value(nullptr);
  }
  if (const auto* datetime = dynamic_cast<const analysed::DateTimeValue*>(&field)) {
    auto instant = datetime->DateTime();
    return instant ? boost::json::value(formatUtcRfc3339(*instant)) : boost::json::value(nullptr);
  }
  return std::nullopt;
}

}  // namespace

void WriteStoredFields(const analysed::Document& document, JsonWriter& out) {
  struct Entry {
    std::vector<boost::json::value> values;
  };
  std::vector<std::string> order;
  std::map<std::string, Entry, std::less<>> entries;
  document.VisitFields([&](analysed::Field& field) {
    auto value = fieldValue(field);
    // Fields of other kinds are skipped entirely, so a name carried only by such fields never
    // becomes a member.
    if (!value) return;
    auto it = entries.find(field.Name());
    if (it == entries.end()) {
      order.emplace_back(field.Name());
      // The map key is taken from the string just stored in `order`.
      entries[order.back()].values.push_back(std::move(*value));
      return;
    }
    // A null first value blocks every later value: [null, 3] is written as null, while [3, null]
    // is written as the array [3,null].
    if (it->second.values.front().is_null()) return;
    it->second.values.push_back(std::move(*value));
  });
  // Members of a map are written in sorted key order.
  out.BeginObject();
  for (const auto& [name, entry] : entries) {
    out.Key(name);
    // One value is written bare; two or more values are written as a JSON array in the order they
    // were visited.
    if (entry.values.size() == 1) {
      out.Value(entry.values.front());
    } else {
      out.BeginArray();
      for (const auto& value : entry.values) out.Value(value);
      out.EndArray();
    }
  }
  out.EndObject();
}

}  // namespace nimbo::http
