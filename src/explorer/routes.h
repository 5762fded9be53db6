#pragma once
// Builds the explorer's router: the embedded web interface, the mapping
// editor's assets and the REST API, in the order that decides which route
// answers a path.

#include <memory>
#include <string>

#include "explorer/file_system.h"
#include "explorer/router.h"

namespace nimbo::explorer {

struct RouteOptions {
  std::string dataDir;
  std::string staticEtag;             // sent as "Etag" under /static/ and /template/
  std::unique_ptr<FileSystem> staticFiles;   // the "static" tree
  std::unique_ptr<FileSystem> mappingFiles;  // the "static-nimbo-mapping" tree
};

// The router keeps the file systems alive.
std::unique_ptr<Router> NewExplorerRouter(RouteOptions options);

}  // namespace nimbo::explorer
