// The bulk route: JSON lines in, counts and the lines that failed out.

#include "http/bulk_import.h"
#include "http/index_registry.h"
#include "http/response.h"
#include "http/rest_handlers.h"
#include "util/json_writer.h"
#include "util/uri.h"

namespace nimbo::http {

void BulkHandler::ServeHTTP(const Request& req, Response& resp) const {
  std::string name = IndexNameLookup(req);
  if (name.empty()) name = defaultIndexName;
  auto index = IndexByName(name);
  if (!index) return ShowError(resp, "no such index '" + name + "'", 404);
  auto idField = QueryValue(req.rawQuery, "id");
  if (!idField) return ShowError(resp, "error parsing query parameters: " + idField.error().message(), 400);
  if (*idField && (*idField)->empty()) return ShowError(resp, "parameter id cannot be empty", 400);

  BulkOptions options;
  options.idField = idField->value_or("");
  options.cutShort = req.bodyCutShort;
  auto outcome = ImportJsonLines(*index, req.body, options);
  if (!outcome) return ShowError(resp, outcome.error().message(), 500);

  JsonWriter w;
  w.BeginObject().Key("indexed").Uint(outcome->indexed).Key("failed").Uint(outcome->failed);
  w.Key("errors").BeginArray();
  for (const auto& error : outcome->errors) {
    w.BeginObject().Key("line").Uint(error.line).Key("error").String(error.error).EndObject();
  }
  w.EndArray().EndObject();
  MustEncode(resp, w.Take());
  // A cut-short body is a failed request even though part of it is
  // indexed; the counts tell the sender what to send again.
  if (outcome->cutShort) resp.status = 400;
}

}  // namespace nimbo::http
