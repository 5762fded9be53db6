/*
 * Decodes, validates, searches and writes a numeric range query whose bounds and inclusive flags
 * are all optional. Decode starts with every option empty, so absent or null members stay unset.
 * Validate requires at least one bound, and Searcher resolves the field through the mapping before
 * passing the optionals and the boost to the range searcher unchanged.
 */
#include "search/query/numeric_range_query.h"

#include "search/query/member_decoder.h"
#include "search/searcher/numeric_range_searcher.h"
#include "util/json_writer.h"

namespace nimbo::search {

Result<std::unique_ptr<NumericRangeQuery>> NumericRangeQuery::Decode(const boost::json::object& json) {
  auto query = std::make_unique<NumericRangeQuery>(std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  NIMBO_RETURN_IF_ERROR(DecodeMembers(json, "NumericRangeQuery",
                                      {{"min", &query->min_},
                                       {"max", &query->max_},
                                       {"inclusive_min", &query->inclusiveMin_},
                                       {"inclusive_max", &query->inclusiveMax_},
                                       {"field", &query->field_},
                                       {"boost", &query->boost_}}));
  return query;
}

Status NumericRangeQuery::Validate() const {
  // The optionals themselves are tested, not their values, so a bound of 0 counts as set.
  if (!min_ && !max_) return Fail("numeric range query must specify min or max");
  return {};
}

Result<std::unique_ptr<search::Searcher>> NumericRangeQuery::Searcher(index::IndexReader& reader,
                                                                     const mapping::IndexMapping& mapping,
                                                                     const SearcherOptions& options) const {
  return NewNumericRangeSearcher(reader, min_, max_, inclusiveMin_, inclusiveMax_, SearchField(mapping), Boost(),
                                 options);
}

// Only options that are set are written, so a decoded query writes back the same members, and an
// explicit inclusive_min of false stays false.
void NumericRangeQuery::WriteJson(JsonWriter& w) const {
  w.BeginObject();
  if (min_) w.Key("min").Double(*min_);
  if (max_) w.Key("max").Double(*max_);
  if (inclusiveMin_) w.Key("inclusive_min").Bool(*inclusiveMin_);
  if (inclusiveMax_) w.Key("inclusive_max").Bool(*inclusiveMax_);
  WriteField(w);
  WriteBoost(w);
  w.EndObject();
}

}  // namespace nimbo::search
