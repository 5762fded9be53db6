// Handlers that create, describe, delete and list indexes.

#include <filesystem>

#include "http/index_name.h"
#include "http/index_registry.h"
#include "http/response.h"
#include "http/rest_handlers.h"
#include "mapping/index_mapping.h"
#include "nimbo/config.h"
#include "nimbo/index_impl.h"
#include "util/file_io.h"
#include "util/json_writer.h"

namespace nimbo::http {

void CreateIndexHandler::ServeHTTP(const Request& req, Response& resp) const {
  // The name is checked before anything touches disk. CheckIndexName keeps it a single directory
  // component, so the path built below stays under basePath.
  const std::string name = IndexNameLookup(req);
  if (name.empty()) return ShowError(resp, "index name is required", 400);
  if (auto valid = CheckIndexName(name); !valid) return ShowError(resp, valid.error().message(), 400);

  // The default mapping is built first and replaced only when the body is non-empty, so an empty
  // body creates an index with the default mapping.
  std::shared_ptr<mapping::IndexMapping> mapping = mapping::NewIndexMapping(Config().TokenMapDirectory);
  if (!req.body.empty()) {
    auto parsed = mapping::ParseIndexMapping(req.body, Config().TokenMapDirectory);
    if (!parsed) return ShowError(resp, "error parsing index mapping: " + parsed.error().message(), 400);
    mapping = std::move(*parsed);
  }

  const std::string path = (std::filesystem::path(basePath) / name).string();
  // The index type and key-value store come from the process configuration, not from the request.
  auto index = IndexImpl::Create(path, std::move(mapping), Config().DefaultIndexType, Config().DefaultKVStore, {});
  if (!index) return ShowError(resp, "error creating index: " + index.error().message(), 500);
  (*index)->SetName(name);
  // Registration replaces any entry already under this name.
  RegisterIndexName(name, std::shared_ptr<Index>(std::move(*index)));
  MustEncode(resp, R"({"status":"ok"})");
}

void GetIndexHandler::ServeHTTP(const Request& req, Response& resp) const {
  const std::string name = IndexNameLookup(req);
  if (name.empty()) return ShowError(resp, "index name is required", 400);
  auto index = IndexByName(name);
  if (!index) return ShowError(resp, "no such index '" + name + "'", 404);
  JsonWriter w;
  w.BeginObject().Key("status").String("ok").Key("name").String(name).Key("mapping");
  // An index without a mapping answers "mapping": null. Otherwise the mapping's own JSON is
  // embedded raw.
  if (auto mapping = index->Mapping()) {
    w.Raw(mapping->MarshalJson());
  } else {
    w.Null();
  }
  w.EndObject();
  MustEncode(resp, w.Take());
}

void DeleteIndexHandler::ServeHTTP(const Request& req, Response& resp) const {
  const std::string name = IndexNameLookup(req);
  if (name.empty()) return ShowError(resp, "index name is required", 400);
  // The entry leaves the registry before it is closed, so new lookups miss it while requests
  // already holding it keep their reference.
  auto index = UnregisterIndexByName(name);
  if (!index) return ShowError(resp, "no such index '" + name + "'", 404);
  if (auto closed = index->Close(); !closed) {
    return ShowError(resp, "error closing index: " + closed.error().message(), 500);
  }
  // Only real indexes have a directory; registered names are plain
  // directory names, so the path stays inside the data directory.
  if (dynamic_cast<IndexImpl*>(index.get()) != nullptr) {
    // The directory path is rebuilt from basePath and the name, the same way CreateIndexHandler
    // built it.
    if (auto removed = RemoveAll((std::filesystem::path(basePath) / name).string()); !removed) {
      return ShowError(resp, "error deleting index: " + removed.error().message, 500);
    }
  }
  MustEncode(resp, R"({"status":"ok"})");
}

void ListIndexesHandler::ServeHTTP(const Request&, Response& resp) const {
  JsonWriter w;
  w.BeginObject().Key("status").String("ok").Key("indexes").BeginArray();
  // Aliases are listed too, since they share the registry with indexes.
  for (const auto& name : IndexNames()) w.String(name);
  w.EndArray().EndObject();
  MustEncode(resp, w.Take());
}

}  // namespace nimbo::http
