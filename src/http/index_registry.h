#pragma once
// The process-wide map from index name (as used in URLs) to an open index
// or alias, under one reader-writer lock. Lookups hand out shared
// references: an index removed from the map stays usable by requests that
// already hold it (its operations then fail with the closed-index error).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "nimbo/index.h"
#include "util/error.h"

namespace nimbo::http {

// Stores the entry, replacing any entry of that name.
void RegisterIndexName(const std::string& name, std::shared_ptr<Index> index);
// Removes and returns the entry, or nullptr when there is none.
std::shared_ptr<Index> UnregisterIndexByName(std::string_view name);
std::shared_ptr<Index> IndexByName(std::string_view name);
// Every registered name, aliases included, in no particular order.
std::vector<std::string> IndexNames();

// Creates the alias or changes its members; nothing changes on failure.
Status UpdateAlias(const std::string& alias, const std::vector<std::string>& add,
                   const std::vector<std::string>& remove);

}  // namespace nimbo::http
