/*
 * Builds the "custom" token map from a mapping configuration, and keeps any file it reads inside
 * the cache's token map directory. newCustomTokenMap prefers "filename", which it passes through
 * ResolveTokenMapFile before loading, and otherwise takes the strings of "tokens".
 * RegisterCustomTokenMap makes the builder available under kCustomName.
 */
#include "analysis/tokenmap/custom_token_map.h"

#include <fmt/core.h>

#include <memory>
#include <system_error>

#include "analysis/token_map.h"
#include "registry/cache.h"
#include "registry/components.h"
#include "registry/config_value.h"

namespace nimbo::analysis::tokenmap {
namespace {

namespace fs = std::filesystem;

Error outsideDirectory(std::string_view name) {
  return Error(fmt::format("token map file '{}' must be a relative path inside the token map directory", name));
}

Result<std::shared_ptr<const TokenMap>> newCustomTokenMap(const boost::json::object& config, registry::Cache& cache) {
  auto map = std::make_shared<TokenMap>();
  // When both keys are given, "filename" wins and "tokens" is ignored.
  if (auto filename = registry::ConfigString(config, "filename")) {
    NIMBO_ASSIGN_OR_RETURN(auto path, ResolveTokenMapFile(cache.FileDirectory(), *filename));
    NIMBO_RETURN_IF_ERROR(map->LoadFile(path.string()));
    return map;
  }
  const boost::json::array* tokens = registry::ConfigList(config, "tokens");
  if (tokens == nullptr) return Fail("must specify filename or list of tokens for token map");
  for (const boost::json::value& token : *tokens) {
    // Non-string elements are skipped silently, and an empty list yields an empty map.
    if (token.is_string()) map->AddToken(std::string_view(token.get_string()));
  }
  return map;
}

}  // namespace

Result<fs::path> ResolveTokenMapFile(const fs::path& directory, std::string_view name) {
  if (directory.empty()) {
    return Fail(fmt::format("token map file '{}' refused: no token map directory is configured", name));
  }
  const fs::path relative(name);
  // These lexical checks run first, so a rooted name never reaches the file system.
  if (name.empty() || relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) {
    return Fail(outsideDirectory(name));
  }
  for (const fs::path& element : relative) {
    // Checked element by element: "a/../b" is refused even though it would stay inside, while
    // "a..b" is one element and passes.
    if (element == "..") return Fail(outsideDirectory(name));
  }
  // Links are followed, then the real path must still lie inside the real
  // directory.
  std::error_code ec;
  const fs::path root = fs::canonical(directory, ec);
  if (ec) return Fail(fmt::format("token map directory: {}", ec.message()));
  // canonical also fails for a file that does not exist, so a missing file is reported here with
  // the system's message.
  const fs::path target = fs::canonical(root / relative, ec);
  if (ec) return Fail(fmt::format("open {}: {}", name, ec.message()));
  const fs::path inside = target.lexically_relative(root);
  // lexically_relative gives "" when no relative form exists, and "../x/f" for root /r with target
  // /x/f. It gives "." when the target is the directory itself.
  if (inside.empty() || *inside.begin() == ".." || inside == ".") return Fail(outsideDirectory(name));
  if (!fs::is_regular_file(target, ec)) return Fail(fmt::format("token map file '{}' is not a regular file", name));
  return target;
}

void RegisterCustomTokenMap() { registry::Register<TokenMap>(std::string(kCustomName), newCustomTokenMap); }

}  // namespace nimbo::analysis::tokenmap
