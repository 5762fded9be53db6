#pragma once
// Reading sort keys and sort orders from requests: the short string form
// ("field", "-field", "_id", "_score") and the object form
// ({"by": "field" | "id" | "score" | "geo_distance", ...}). Parsing stops
// at the first bad key with its message.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/search_sort.h"
#include "search/sort_order.h"
#include "util/error.h"

namespace nimbo::search {

// A leading "-" makes the key descending, a leading "+" is dropped; then
// "_id", "_score" or a field name (type auto, mode default, missing last).
std::unique_ptr<SearchSort> ParseSearchSortString(std::string_view text);
// A JSON string in the short form, else an object (null counts as an empty
// one).
Result<std::unique_ptr<SearchSort>> ParseSearchSortJSON(const boost::json::value& raw);
// Fails with "search sort must specify by", "unknown search sort by: %s",
// "search sort mode field must specify field", "unknown sort field type:
// %s", "unknown sort field mode: %s", "unknown sort field missing: %s",
// "search sort mode geo_distance must specify field", "unable to parse
// geo_distance location", or the distance unit's own error.
Result<std::unique_ptr<SearchSort>> ParseSearchSortObj(const boost::json::object& object);

SortOrder ParseSortOrderStrings(const std::vector<std::string>& list);
Result<SortOrder> ParseSortOrderJSON(const boost::json::array& list);

}  // namespace nimbo::search
