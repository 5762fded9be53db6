#include "explorer/routes.h"

#include "explorer/file_server.h"
#include "http/mapping/mapping_handlers.h"
#include "http/rest_handlers.h"

namespace nimbo::explorer {
namespace {

std::string indexNameLookup(const http::Request& req) { return std::string(req.Var("indexName")); }
std::string docIDLookup(const http::Request& req) { return std::string(req.Var("docID")); }

// A file server below `prefix`: the prefix is stripped before the file
// system sees the path.
Handler stripPrefix(std::string prefix, std::shared_ptr<FileSystem> fs, std::string etag) {
  return [prefix = std::move(prefix), fs = std::move(fs), etag = std::move(etag)](http::Request& req,
                                                                                   http::Response& resp) {
    if (!etag.empty()) resp.headers.Set("Etag", etag);
    ServeFile(*fs, req, std::string_view(req.path).substr(prefix.size()), resp);
  };
}

template <typename H>
Handler wrap(H handler) {
  return [handler = std::move(handler)](http::Request& req, http::Response& resp) { handler.ServeHTTP(req, resp); };
}

}  // namespace

std::unique_ptr<Router> NewExplorerRouter(RouteOptions options) {
  auto router = std::make_unique<Router>(/*strictSlash=*/true);
  std::shared_ptr<FileSystem> mappingFiles = std::move(options.mappingFiles);
  std::shared_ptr<FileSystem> staticFiles = std::move(options.staticFiles);

  // Each route states the right it needs, here and nowhere else: the
  // interface's own files are public (the page must load to ask for a key),
  // reading and searching need a key of either kind, and anything that
  // changes an index or the registry needs an admin key.
  constexpr Right kPublic = Right::kPublic;
  constexpr Right kRead = Right::kRead;
  constexpr Right kAdmin = Right::kAdmin;

  router->HandlePrefix("/static-nimbo-mapping/", kPublic,
                       stripPrefix("/static-nimbo-mapping/", mappingFiles, ""));
  router->HandlePrefix("/static/", kPublic, stripPrefix("/static/", staticFiles, options.staticEtag));
  router->HandlePrefix("/template/", kPublic, stripPrefix("/template/", staticFiles, options.staticEtag));
  // The interface's page addresses are real paths: each answers the page.
  for (const char* page : {"/overview", "/search", "/indexes", "/analysis", "/monitor"}) {
    router->HandlePrefix(page, kPublic, [staticFiles](http::Request& req, http::Response& resp) {
      ServeFile(*staticFiles, req, "/", resp);
    });
  }
  router->Handle("", "/", kPublic, [](http::Request&, http::Response& resp) {
    Redirect(resp, "/static/index.html", 302);
  });
  // The mapping editor's API comes before the REST routes so that its
  // paths win over "/api/{indexName}". It only reads: it lists components,
  // validates mappings and analyses text, and never changes an index.
  http::mapping::RegisterHandlers(
      [&router](std::string method, std::string path, http::mapping::HandlerFunc handler) {
        router->Handle(std::move(method), std::move(path), kRead, std::move(handler));
      },
      "/api");

  const std::string& base = options.dataDir;
  router->Handle("PUT", "/api/{indexName}", kAdmin, wrap(http::CreateIndexHandler{base, indexNameLookup}));
  router->Handle("GET", "/api/{indexName}", kRead, wrap(http::GetIndexHandler{indexNameLookup}));
  router->Handle("DELETE", "/api/{indexName}", kAdmin, wrap(http::DeleteIndexHandler{base, indexNameLookup}));
  router->Handle("GET", "/api", kRead, wrap(http::ListIndexesHandler{}));
  const http::DocHandlerConfig doc{"", indexNameLookup, docIDLookup};
  const http::IndexHandlerConfig whole{"", indexNameLookup};
  router->Handle("PUT", "/api/{indexName}/{docID}", kAdmin, wrap(http::DocIndexHandler{doc}));
  router->Handle("GET", "/api/{indexName}/_count", kRead, wrap(http::DocCountHandler{whole}));
  router->Handle("GET", "/api/{indexName}/_fields", kRead, wrap(http::ListFieldsHandler{whole}));
  router->Handle("GET", "/api/{indexName}/{docID}", kRead, wrap(http::DocGetHandler{doc}));
  router->Handle("DELETE", "/api/{indexName}/{docID}", kAdmin, wrap(http::DocDeleteHandler{doc}));
  router->Handle("POST", "/api/{indexName}/_search", kRead, wrap(http::SearchHandler{whole}));
  router->Handle("POST", "/api/{indexName}/_bulk", kAdmin, wrap(http::BulkHandler{whole}),
                 Router::Body::kMayBeCutShort);
  router->Handle("GET", "/api/{indexName}/{docID}/_debug", kRead, wrap(http::DebugDocumentHandler{doc}));
  router->Handle("POST", "/api/_aliases", kAdmin, wrap(http::AliasHandler{}));
  return router;
}

}  // namespace nimbo::explorer
