/*
 * Shared helpers that write the boost and field members and resolve a query's search field.
 */
#include "search/query/query.h"

#include <fmt/format.h>

#include "mapping/index_mapping.h"
#include "util/json_writer.h"

namespace nimbo::search {

void BoostableQuery::WriteBoost(JsonWriter& w) const {
  if (boost_) w.Key("boost").Double(*boost_);
}

// Unlike WriteBoost, always writes the boost key, writing null when no boost is set.
void BoostableQuery::WriteBoostOrNull(JsonWriter& w) const {
  w.Key("boost");
  if (boost_) {
    w.Double(*boost_);
  } else {
    w.Null();
  }
}

// An empty field_ resolves to the mapping's DefaultSearchField(); any other value is returned as
// it is.
std::string FieldableQuery::SearchField(const mapping::IndexMapping& mapping) const {
  return field_.empty() ? mapping.DefaultSearchField() : field_;
}

void FieldableQuery::WriteField(JsonWriter& w) const {
  if (!field_.empty()) w.Key("field").String(field_);
}

}  // namespace nimbo::search
