#pragma once
// The word list a filter names in its configuration: the filters built on a
// token map (stop words, articles, keywords, compound dictionaries) all take
// its name from one required key and resolve it through the cache while
// they are built, with the same two errors.

#include <boost/json/object.hpp>
#include <memory>
#include <string_view>

#include "analysis/token_map.h"
#include "util/error.h"

namespace nimbo::registry {
class Cache;
}

namespace nimbo::analysis::token {

// The token map named by the string at `key`. Fails with "must specify
// <key>" when the key is absent or not a string, and with "error building
// <filter>: <cache's error>" when the name does not resolve.
Result<std::shared_ptr<const TokenMap>> ConfiguredTokenMap(const boost::json::object& config, std::string_view key,
                                                           std::string_view filter, registry::Cache& cache);

}  // namespace nimbo::analysis::token
