/*
 * Implements the shared search helpers. NewMemoryIndex parses a mapping and creates an empty
 * tessel index in memory. SearchAsJson parses, validates and runs a request, then returns the
 * result as JSON, or the first failing step's message as a JSON string.
 */
#include "search_fixture.h"

#include <boost/json/parse.hpp>

#include "mapping/index_mapping.h"
#include "nimbo/config.h"
#include "nimbo/search_request.h"
#include "util/json_parse.h"
#include "util/json_writer.h"

namespace nimbo {

Result<std::unique_ptr<IndexImpl>> NewMemoryIndex(std::string_view mapping) {
  Config();
  NIMBO_ASSIGN_OR_RETURN(auto parsed, mapping::ParseIndexMapping(mapping, {}));
  // The empty path keeps the index in memory, so nothing is written to disk.
  return IndexImpl::Create("", parsed, "tessel", "karst", {});
}

boost::json::value SearchAsJson(IndexImpl& index, std::string_view body) {
  auto json = ParseJson(body);
  if (!json) return boost::json::value(json.error().message());
  auto request = SearchRequest::FromJson(*json);
  if (!request) return boost::json::value(request.error().message());
  if (auto valid = request->Validate(); !valid) return boost::json::value(valid.error().message());
  auto result = index.Search(*request);
  if (!result) return boost::json::value(result.error().message());
  JsonWriter w;
  result->WriteJson(w);
  return boost::json::parse(w.str());
}

}  // namespace nimbo
