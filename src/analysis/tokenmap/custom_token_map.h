#pragma once
// The token map type "custom": a word list given inline ("tokens", a list
// whose string elements are the words) or read from a file ("filename").
//
// Mapping configurations arrive from clients, so "filename" is confined:
// it must be a relative path that stays inside the token map directory
// (no "..", no link leading out of it). With no directory configured,
// which is the default, "filename" is refused.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo::analysis::tokenmap {

inline constexpr std::string_view kCustomName = "custom";

// Sets the directory that "filename" resolves in; empty disables files.
// Meant to be called once at start-up, from a command-line flag.
void SetTokenMapDirectory(std::filesystem::path directory);
std::filesystem::path TokenMapDirectory();

// The file `name` names inside the token map directory, after checking
// that it stays there.
Result<std::filesystem::path> ResolveTokenMapFile(std::string_view name);

void RegisterCustomTokenMap();

}  // namespace nimbo::analysis::tokenmap
