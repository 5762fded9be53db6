/*
 * Serializes IndexMeta to JSON, writes it once into a new index directory, and reads it back with
 * type checks. Save maps EEXIST from either directory creation or file writing to the path-exists
 * code and passes other errors through as messages. OpenIndexMeta tells apart a missing directory,
 * an unreadable file and malformed content.
 */
#include "nimbo/index_meta.h"

#include <cerrno>
#include <filesystem>

#include "nimbo/error_code.h"
#include "util/file_io.h"
#include "util/json_parse.h"
#include "util/json_writer.h"

namespace nimbo {

std::string IndexMeta::ToJson() const {
  JsonWriter w;
  w.BeginObject().Key("storage").String(Storage).Key("index_type").String(IndexType);
  if (!Config.empty()) w.Key("config").Value(Config);
  w.EndObject();
  return w.Take();
}

Status IndexMeta::Save(const std::string& path) const {
  // EEXIST here means the path exists but cannot serve as the index directory.
  if (auto made = MakeDirs(path, 0700); !made) {
    if (made.error().errnum == EEXIST) return Fail(ErrorCode::kPathExists);
    return Fail(made.error().message);
  }
  const std::string file = (std::filesystem::path(path) / kIndexMetaFile).string();
  if (auto written = WriteNewFile(file, ToJson(), 0666); !written) {
    if (written.error().errnum == EEXIST) return Fail(ErrorCode::kPathExists);
    return Fail(written.error().message);
  }
  return {};
}

Result<IndexMeta> OpenIndexMeta(const std::string& path) {
  if (!std::filesystem::exists(path)) return Fail(ErrorCode::kPathNotFound);
  auto bytes = ReadFile((std::filesystem::path(path) / kIndexMetaFile).string());
  if (!bytes) return Fail(ErrorCode::kMetaMissing);

  auto json = ParseJson(*bytes);
  if (!json) return Fail(ErrorCode::kMetaCorrupt);
  const boost::json::value& parsed = *json;
  IndexMeta meta;
  if (parsed.is_object()) {
    const auto& object = parsed.get_object();
    // A member that is absent or null leaves its field empty; any value that is not a string makes
    // the file corrupt.
    auto stringMember = [&](const char* key, std::string& into) {
      const auto* value = object.if_contains(key);
      if (value == nullptr || value->is_null()) return true;
      if (!value->is_string()) return false;
      into = value->get_string();
      return true;
    };
    if (!stringMember("storage", meta.Storage) || !stringMember("index_type", meta.IndexType)) {
      return Fail(ErrorCode::kMetaCorrupt);
    }
    if (const auto* config = object.if_contains("config"); config != nullptr && !config->is_null()) {
      if (!config->is_object()) return Fail(ErrorCode::kMetaCorrupt);
      meta.Config = config->get_object();
    }
  } else if (!parsed.is_null()) {
    return Fail(ErrorCode::kMetaCorrupt);
  }
  // For example, a file holding just null opens with index type "quern" and empty storage.
  if (meta.IndexType.empty()) meta.IndexType = "quern";
  return meta;
}

}  // namespace nimbo
