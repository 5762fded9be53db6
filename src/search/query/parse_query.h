#pragma once
// Reading a query from its JSON form: the type is chosen by the members
// present (names matched exactly), then the whole object is decoded as that
// type (names matched exactly, else ignoring letter case).

#include <boost/json/value.hpp>
#include <memory>
#include <string_view>
#include <vector>

#include "search/query/query.h"
#include "util/error.h"

namespace nimbo::search {

// A query object (null reads as an empty object). Fails with the decoding
// error of the chosen type, or "unknown query type" when no member names
// one. The JSON may nest as deep as util/json_parse.h allows.
Result<std::unique_ptr<Query>> ParseQuery(const boost::json::value& json);

// The queries of a list member (`record`.`member`, for messages), each read
// with ParseQuery in order; the first error wins. Absent (null) is empty.
Result<std::vector<std::unique_ptr<Query>>> ParseQueryList(const boost::json::value* json, std::string_view record,
                                                           std::string_view member);

}  // namespace nimbo::search
