// The file system over an embedded asset table: a path is looked up as a
// file first, then as a directory.

#include <fmt/format.h>

#include "explorer/asset_table.h"
#include "explorer/file_system.h"
#include "explorer/url_path.h"

namespace nimbo::explorer {
namespace {

bool saysNotFound(const Error& error) { return error.message().find("not found") != std::string::npos; }

class AssetFileSystem final : public FileSystem {
 public:
  explicit AssetFileSystem(const AssetTable& table) : table_(table), prefix_(table.RootName()) {}

  Result<OpenedFile> Open(std::string_view name) const override {
    std::string path = CleanPath(fmt::format("{}/{}", prefix_, name));
    if (path.starts_with('/')) path.erase(0, 1);

    auto file = table_.AssetWithInfo(path);
    if (file) {
      return OpenedFile{std::string(BaseName(path)), false, file->info.modTime, std::move(file->bytes), {}};
    }
    // A file that exists but cannot be inflated is a server fault, not a
    // miss: its error stands.
    if (!saysNotFound(file.error())) return Fail(std::move(file).error());

    auto children = table_.AssetDir(path);
    if (!children) {
      if (saysNotFound(children.error())) return Fail(FileDoesNotExist());
      return Fail(std::move(children).error());
    }
    OpenedFile dir{std::string(BaseName(path)), true, std::nullopt, {}, {}};
    for (std::string& child : *children) {
      const bool isDir = table_.AssetDir(fmt::format("{}/{}", path, child)).has_value();
      dir.entries.push_back(DirEntry{std::move(child), isDir});
    }
    return dir;
  }

 private:
  const AssetTable& table_;
  const std::string prefix_;
};

}  // namespace

std::unique_ptr<FileSystem> NewAssetFileSystem(const AssetTable& table) {
  return std::make_unique<AssetFileSystem>(table);
}

}  // namespace nimbo::explorer
