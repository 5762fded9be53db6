#pragma once
// The metadata file "index_meta.json" of an index directory: which engine
// and which store the index uses, and the store configuration saved at
// creation. Written once, when the index is created.

#include <boost/json/object.hpp>
#include <string>

#include "util/error.h"

namespace nimbo {

inline constexpr char kIndexMetaFile[] = "index_meta.json";

struct IndexMeta {
  std::string Storage;
  std::string IndexType;
  boost::json::object Config;

  // Compact JSON, members in the order storage, index_type, config; config
  // is left out when empty.
  std::string ToJson() const;

  // Creates the directory (0700, with parents) and the file exclusively.
  // An existing file or a non-directory at `path` is the path-exists error.
  Status Save(const std::string& path) const;
};

// Reads the metadata of the index at `path`: path-not-found when the
// directory does not exist, meta-missing when the file cannot be read,
// meta-corrupt when it is not the record. An empty index type means
// "quern".
Result<IndexMeta> OpenIndexMeta(const std::string& path);

}  // namespace nimbo
