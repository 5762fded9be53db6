/*
 * Turns request sort specifications into SearchSort keys and SortOrders. Strings go through
 * ParseSearchSortString, which cannot fail and treats anything other than "_id" or "_score" as a
 * field name. JSON values go through ParseSearchSortJSON to ParseSearchSortObj, which dispatches
 * on "by" to the field and geo_distance helpers. The order builders append keys in input order,
 * and the JSON one returns the first key's error and drops the order built so far.
 */
#include "search/sort_parse.h"

#include <fmt/core.h>

#include <optional>

#include "geo/geo.h"
#include "search/sort_doc_id.h"
#include "search/sort_field.h"
#include "search/sort_geo_distance.h"
#include "search/sort_score.h"
#include "util/json_parse.h"

namespace nimbo::search {
namespace {

// Answers a member only when it is present and a string, so callers treat a member of the wrong
// kind as absent. The view points into the JSON object and is valid only as long as that object.
std::optional<std::string_view> stringMember(const boost::json::object& object, std::string_view key) {
  const auto* value = object.if_contains(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return std::string_view(value->get_string());
}

// Looks `word` up among `names` (indexed by enum value); "unknown sort
// field <what>: <word>" when absent.
template <typename Enum, size_t N>
Result<Enum> enumFromWord(std::string_view word, const std::string_view (&names)[N], std::string_view what) {
  // The matching index is cast straight to the enum, so each word table must list its names in
  // enum-value order: a word equal to names[2] yields the enum's value 2. Matching is exact and
  // case-sensitive.
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == word) return static_cast<Enum>(i);
  }
  return Fail(fmt::format("unknown sort field {}: {}", what, word));
}

Result<std::unique_ptr<SearchSort>> parseFieldSort(const boost::json::object& object, bool desc) {
  const auto field = stringMember(object, "field");
  // A missing or non-string "field" fails before any key is built.
  if (!field) return Fail("search sort mode field must specify field");
  auto sort = std::make_unique<SortField>(std::string(*field), desc);
  // Members of other kinds than string are ignored and leave the defaults.
  if (const auto word = stringMember(object, "type")) {
    NIMBO_ASSIGN_OR_RETURN(sort->Type, enumFromWord<SortFieldType>(*word, kSortFieldTypeWords, "type"));
  }
  if (const auto word = stringMember(object, "mode")) {
    NIMBO_ASSIGN_OR_RETURN(sort->Mode, enumFromWord<SortFieldMode>(*word, kSortFieldModeWords, "mode"));
  }
  if (const auto word = stringMember(object, "missing")) {
    NIMBO_ASSIGN_OR_RETURN(sort->Missing, enumFromWord<SortFieldMissing>(*word, kSortFieldMissingWords, "missing"));
  }
  return sort;
}

Result<std::unique_ptr<SearchSort>> parseGeoDistanceSort(const boost::json::object& object, bool desc) {
  const auto field = stringMember(object, "field");
  if (!field) return Fail("search sort mode geo_distance must specify field");
  // A missing location and one that ExtractGeoPoint cannot read fail with the same message.
  const auto* location = object.if_contains("location");
  const std::optional<geo::Point> point = location ? geo::ExtractGeoPoint(*location) : std::nullopt;
  if (!point) return Fail("unable to parse geo_distance location");
  std::string unit;
  // Without a "unit" member the multiplier stays 1 and the unit name stays empty. A unit word is
  // kept only once ParseDistanceUnit accepts it; otherwise that call's error is returned.
  double unitMult = 1;
  if (const auto word = stringMember(object, "unit")) {
    NIMBO_ASSIGN_OR_RETURN(unitMult, geo::ParseDistanceUnit(*word));
    unit = std::string(*word);
  }
  return std::make_unique<SortGeoDistance>(std::string(*field), desc, point->Lon, point->Lat, std::move(unit),
                                           unitMult);
}

}  // namespace

std::unique_ptr<SearchSort> ParseSearchSortString(std::string_view text) {
  bool desc = false;
  // Only one sign character is stripped, so "--x" becomes a descending field named "-x". The rest
  // is compared exactly, so "_Score" is a field name, and empty text gives a field key with an
  // empty name.
  if (text.starts_with('-')) {
    desc = true;
    text.remove_prefix(1);
  } else if (text.starts_with('+')) {
    text.remove_prefix(1);
  }
  if (text == "_id") return std::make_unique<SortDocID>(desc);
  if (text == "_score") return std::make_unique<SortScore>(desc);
  return std::make_unique<SortField>(std::string(text), desc);
}

Result<std::unique_ptr<SearchSort>> ParseSearchSortJSON(const boost::json::value& raw) {
  if (raw.is_string()) return ParseSearchSortString(raw.get_string());
  // Null becomes an empty object, which then fails with "search sort must specify by".
  if (raw.is_null()) return ParseSearchSortObj(boost::json::object());
  if (!raw.is_object()) return Fail(fmt::format("cannot unmarshal {} into search sort", JsonKindName(raw)));
  return ParseSearchSortObj(raw.get_object());
}

Result<std::unique_ptr<SearchSort>> ParseSearchSortObj(const boost::json::object& object) {
  bool desc = false;
  // A "desc" member that is not a bool is ignored and leaves the key ascending.
  if (const auto* value = object.if_contains("desc"); value != nullptr && value->is_bool()) desc = value->get_bool();
  const auto by = stringMember(object, "by");
  if (!by) return Fail("search sort must specify by");
  if (*by == "id") return std::make_unique<SortDocID>(desc);
  if (*by == "score") return std::make_unique<SortScore>(desc);
  if (*by == "field") return parseFieldSort(object, desc);
  if (*by == "geo_distance") return parseGeoDistanceSort(object, desc);
  // Any other "by" word fails here, because the comparisons above are exact: "Score" is unknown.
  return Fail(fmt::format("unknown search sort by: {}", *by));
}

SortOrder ParseSortOrderStrings(const std::vector<std::string>& list) {
  SortOrder order;
  // Cannot fail, since every string yields some key.
  for (const auto& text : list) order.Add(ParseSearchSortString(text));
  return order;
}

Result<SortOrder> ParseSortOrderJSON(const boost::json::array& list) {
  SortOrder order;
  for (const auto& entry : list) {
    // Stops at the first bad entry; the keys already added are discarded along with the order.
    NIMBO_ASSIGN_OR_RETURN(auto key, ParseSearchSortJSON(entry));
    order.Add(std::move(key));
  }
  return order;
}

}  // namespace nimbo::search
