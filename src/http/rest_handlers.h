#pragma once
// The REST handlers. Each is a small record of its configuration whose
// ServeHTTP answers one request; all are safe for concurrent use.

#include <functional>
#include <string>

#include "http/message.h"

namespace nimbo::http {

// Take a request to the index name or document ID it addresses.
using NameLookup = std::function<std::string(const Request&)>;

struct CreateIndexHandler {
  std::string basePath;  // the data directory
  NameLookup IndexNameLookup;
  void ServeHTTP(const Request& req, Response& resp) const;
};

struct GetIndexHandler {
  NameLookup IndexNameLookup;
  void ServeHTTP(const Request& req, Response& resp) const;
};

struct DeleteIndexHandler {
  std::string basePath;
  NameLookup IndexNameLookup;
  void ServeHTTP(const Request& req, Response& resp) const;
};

struct ListIndexesHandler {
  void ServeHTTP(const Request& req, Response& resp) const;
};

// Handlers of one document.
struct DocHandlerConfig {
  std::string defaultIndexName;
  NameLookup IndexNameLookup;
  NameLookup DocIDLookup;
};

struct DocIndexHandler : DocHandlerConfig {
  void ServeHTTP(const Request& req, Response& resp) const;
};
struct DocGetHandler : DocHandlerConfig {
  void ServeHTTP(const Request& req, Response& resp) const;
};
struct DocDeleteHandler : DocHandlerConfig {
  void ServeHTTP(const Request& req, Response& resp) const;
};
struct DebugDocumentHandler : DocHandlerConfig {
  void ServeHTTP(const Request& req, Response& resp) const;
};

// Handlers of a whole index.
struct IndexHandlerConfig {
  std::string defaultIndexName;
  NameLookup IndexNameLookup;
};

struct DocCountHandler : IndexHandlerConfig {
  void ServeHTTP(const Request& req, Response& resp) const;
};
struct ListFieldsHandler : IndexHandlerConfig {
  void ServeHTTP(const Request& req, Response& resp) const;
};
struct SearchHandler : IndexHandlerConfig {
  void ServeHTTP(const Request& req, Response& resp) const;
};
// JSON lines, one document each; the query parameter "id" names the ID
// member. Takes cut-short bodies: the groups that arrived whole are indexed.
struct BulkHandler : IndexHandlerConfig {
  void ServeHTTP(const Request& req, Response& resp) const;
};

struct AliasHandler {
  void ServeHTTP(const Request& req, Response& resp) const;
};

}  // namespace nimbo::http
