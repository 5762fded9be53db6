// Handlers of single documents and of whole-index reads (count, fields).

#include <fmt/core.h>

#include "http/index_registry.h"
#include "http/response.h"
#include "http/rest_handlers.h"
#include "http/stored_fields.h"
#include "index/row_dump_reader.h"
#include "util/json_parse.h"
#include "util/json_writer.h"

namespace nimbo::http {
namespace {

// Resolves the request's index; answers 404 and returns nullptr when there
// is none.
std::shared_ptr<Index> lookupIndex(const std::string& defaultName, const NameLookup& lookup,
                                   const Request& req, Response& resp) {
  // An empty name from the lookup falls back to the handler's default index.
  std::string name = lookup(req);
  if (name.empty()) name = defaultName;
  auto index = IndexByName(name);
  // The 404 is already written when nullptr comes back, so callers only return.
  if (!index) ShowError(resp, "no such index '" + name + "'", 404);
  return index;
}

}  // namespace

void DocIndexHandler::ServeHTTP(const Request& req, Response& resp) const {
  auto index = lookupIndex(defaultIndexName, IndexNameLookup, req, resp);
  if (!index) return;
  const std::string id = DocIDLookup(req);
  // The ID is checked before the body is parsed, so an empty ID answers 400 whatever the body
  // holds.
  if (id.empty()) return ShowError(resp, "document id cannot be empty", 400);
  auto document = ParseJson(req.body);
  if (!document) return ShowError(resp, "error parsing request body as JSON: " + document.error().message(), 400);
  // The parsed value goes to the index whole. Unlike on the bulk route, no ID member is looked for
  // or removed.
  if (auto indexed = index->IndexDocument(id, *document); !indexed) {
    return ShowError(resp, fmt::format("error indexing document '{}': {}", id, indexed.error().message()), 500);
  }
  MustEncode(resp, R"({"status":"ok"})");
}

void DocGetHandler::ServeHTTP(const Request& req, Response& resp) const {
  auto index = lookupIndex(defaultIndexName, IndexNameLookup, req, resp);
  if (!index) return;
  const std::string id = DocIDLookup(req);
  if (id.empty()) return ShowError(resp, "document id cannot be empty", 400);
  auto document = index->Document(id);
  // Two outcomes are kept apart: a failed lookup answers 500, while a lookup that succeeds with a
  // null document answers 404.
  if (!document) {
    return ShowError(resp, fmt::format("error getting document '{}': {}", id, document.error().message()), 500);
  }
  if (*document == nullptr) return ShowError(resp, fmt::format("no such document '{}'", id), 404);
  JsonWriter w;
  w.BeginObject().Key("id").String(id).Key("fields");
  // WriteStoredFields writes the value of the "fields" key opened just above.
  WriteStoredFields(**document, w);
  w.EndObject();
  MustEncode(resp, w.Take());
}

void DocDeleteHandler::ServeHTTP(const Request& req, Response& resp) const {
  auto index = lookupIndex(defaultIndexName, IndexNameLookup, req, resp);
  if (!index) return;
  const std::string id = DocIDLookup(req);
  if (id.empty()) return ShowError(resp, "document id cannot be empty", 400);
  if (auto deleted = index->Delete(id); !deleted) {
    return ShowError(resp, fmt::format("error deleting document '{}': {}", id, deleted.error().message()), 500);
  }
  MustEncode(resp, R"({"status":"ok"})");
}

void DebugDocumentHandler::ServeHTTP(const Request& req, Response& resp) const {
  auto index = lookupIndex(defaultIndexName, IndexNameLookup, req, resp);
  if (!index) return;
  // The handler goes from the index to its engine and then to a reader. Only a reader that is a
  // RowDumpReader can dump, which the dynamic_cast below finds out.
  auto engine = index->Advanced();
  if (!engine) return ShowError(resp, "error getting index: " + engine.error().message(), 500);
  auto reader = (*engine)->Reader();
  if (!reader) return ShowError(resp, "error operning index reader: " + reader.error().message(), 500);

  auto* dumper = dynamic_cast<index::RowDumpReader*>(reader->get());
  if (dumper == nullptr) return ShowError(resp, "dump is only supported by index type quern", 500);
  JsonWriter w;
  bool any = false;
  w.BeginArray();
  // Each key and value is written with Bytes, as a raw byte span rather than as text. The callback
  // returns true after each pair.
  auto dumped = dumper->DumpDoc(DocIDLookup(req), [&](std::string_view key, std::string_view value) {
    any = true;
    w.BeginObject()
        .Key("key")
        .Bytes({reinterpret_cast<const uint8_t*>(key.data()), key.size()})
        .Key("val")
        .Bytes({reinterpret_cast<const uint8_t*>(value.data()), value.size()})
        .EndObject();
    return true;
  });
  w.EndArray();
  // The reader is closed before either result is checked, so it is closed on every path from here.
  // A dump error is reported ahead of a close error.
  auto closed = reader->Close();
  if (!dumped) return ShowError(resp, "error debugging document: " + dumped.error().message(), 500);
  if (!closed) return ShowError(resp, "error closing index reader: " + closed.error().message(), 500);
  // Only the callback sets any, so a document with no pairs answers null rather than an empty
  // array.
  MustEncode(resp, any ? w.Take() : "null");
}

void DocCountHandler::ServeHTTP(const Request& req, Response& resp) const {
  auto index = lookupIndex(defaultIndexName, IndexNameLookup, req, resp);
  if (!index) return;
  auto count = index->DocCount();
  if (!count) return ShowError(resp, "error counting docs: " + count.error().message(), 500);
  JsonWriter w;
  w.BeginObject().Key("status").String("ok").Key("count").Uint(*count).EndObject();
  MustEncode(resp, w.Take());
}

void ListFieldsHandler::ServeHTTP(const Request& req, Response& resp) const {
  auto index = lookupIndex(defaultIndexName, IndexNameLookup, req, resp);
  if (!index) return;
  auto fields = index->Fields();
  if (!fields) return ShowError(resp, "error: " + fields.error().message(), 500);
  JsonWriter w;
  w.BeginObject().Key("fields").BeginArray();
  // Names are written in the order Fields returns them.
  for (const auto& field : *fields) w.String(field);
  w.EndArray().EndObject();
  MustEncode(resp, w.Take());
}

}  // namespace nimbo::http
