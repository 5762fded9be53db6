#pragma once
// The token map type "custom": a word list given inline ("tokens", a list
// whose string elements are the words) or read from a file ("filename").
//
// Mapping configurations arrive from clients, so "filename" is confined:
// it must be a relative path that stays inside the token map directory,
// the file directory of the component cache that builds the map (no "..",
// no link leading out of it). With no directory, which is the default,
// "filename" is refused.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo::analysis::tokenmap {

inline constexpr std::string_view kCustomName = "custom";

// The file `name` names inside `directory`, after checking that it stays
// there; an empty `directory` refuses every name.
Result<std::filesystem::path> ResolveTokenMapFile(const std::filesystem::path& directory, std::string_view name);

void RegisterCustomTokenMap();

}  // namespace nimbo::analysis::tokenmap
