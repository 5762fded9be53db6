// Search and alias handlers.

#include <boost/json/value.hpp>

#include "http/index_registry.h"
#include "http/response.h"
#include "http/rest_handlers.h"
#include "nimbo/search_request.h"
#include "util/json_parse.h"
#include "util/json_writer.h"

namespace nimbo::http {

void SearchHandler::ServeHTTP(const Request& req, Response& resp) const {
  std::string name = IndexNameLookup(req);
  // An empty looked-up name falls back to the configured default index.
  if (name.empty()) name = defaultIndexName;
  auto index = IndexByName(name);
  if (!index) return ShowError(resp, "no such index '" + name + "'", 404);
  auto body = ParseJson(req.body);
  // Body parse errors and request decode errors are both client errors, so both return 400.
  if (!body) return ShowError(resp, "error parsing query: " + body.error().message(), 400);
  auto request = SearchRequest::FromJson(*body);
  if (!request) return ShowError(resp, "error parsing query: " + request.error().message(), 400);
  // A request without a query object skips validation and goes straight to the search.
  if (request->Query != nullptr) {
    if (auto valid = request->Query->Validate(); !valid) {
      return ShowError(resp, "error validating query: " + valid.error().message(), 400);
    }
  }
  auto result = index->Search(*request);
  // Only a failure while executing the search is reported as 500; every earlier failure is 400 or
  // 404.
  if (!result) return ShowError(resp, "error executing query: " + result.error().message(), 500);
  JsonWriter w;
  result->WriteJson(w);
  MustEncode(resp, w.Take());
}

namespace {

// Reads an optional array of strings member.
Status stringList(const boost::json::object& object, const char* key, std::vector<std::string>& out) {
  // An absent or null member leaves `out` untouched and succeeds. Strings are appended as they are
  // read, so on failure `out` may already hold the earlier elements.
  const auto* value = object.if_contains(key);
  if (value == nullptr || value->is_null()) return {};
  if (!value->is_array()) return Fail(std::string("\"") + key + "\" must be an array of strings");
  for (const auto& element : value->get_array()) {
    if (!element.is_string()) return Fail(std::string("\"") + key + "\" must be an array of strings");
    out.emplace_back(element.get_string());
  }
  return {};
}

}  // namespace

void AliasHandler::ServeHTTP(const Request& req, Response& resp) const {
  // An empty body is rejected before parsing, with its own message.
  if (req.body.empty()) return ShowError(resp, "request body must contain alias actions", 400);
  auto parsed = ParseJson(req.body);
  std::string alias;
  std::vector<std::string> add;
  std::vector<std::string> remove;
  // Every later check runs only while `decoded` holds, so the first error found is the one
  // reported.
  Status decoded = parsed ? Status{} : Status(Fail(parsed.error()));
  // A JSON null is accepted as "no actions": the alias stays empty and both lists stay empty when
  // they are passed to UpdateAlias.
  if (decoded && !parsed->is_object() && !parsed->is_null()) decoded = Fail("alias actions must be a JSON object");
  if (decoded && parsed->is_object()) {
    const auto& object = parsed->get_object();
    if (const auto* value = object.if_contains("alias"); value != nullptr && !value->is_null()) {
      if (!value->is_string()) {
        decoded = Fail("\"alias\" must be a string");
      } else {
        alias = value->get_string();
      }
    }
    // `add` is read before `remove`, so when both are malformed the error names "add".
    if (decoded) decoded = stringList(object, "add", add);
    if (decoded) decoded = stringList(object, "remove", remove);
  }
  if (!decoded) return ShowError(resp, "error parsing alias actions: " + decoded.error().message(), 400);
  // A rejection by the alias update is also answered with 400, not 500.
  if (auto updated = UpdateAlias(alias, add, remove); !updated) {
    return ShowError(resp, "error updating alias: " + updated.error().message(), 400);
  }
  MustEncode(resp, R"({"status":"ok"})");
}

}  // namespace nimbo::http
