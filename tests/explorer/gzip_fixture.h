#pragma once
// Hand-made asset tables for the tests.

#include <zlib.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explorer/asset_table.h"

namespace nimbo::explorer::testing {

// `data` as one gzip member.
inline std::string Gzip(std::string_view data) {
  z_stream stream{};
  deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Owns the compressed bytes that a table's entries borrow.
struct FixtureFile {
  std::string name;
  std::string gzip;
  int64_t size = 0;
  int64_t modTime = 0;
};

class FixtureTable {
 public:
  // Adds `content`, compressed; `gzip` overrides the stored bytes to model
  // a corrupt asset.
  FixtureTable& Add(std::string name, std::string_view content, int64_t modTime) {
    files_.push_back(FixtureFile{std::move(name), Gzip(content), static_cast<int64_t>(content.size()), modTime});
    return *this;
  }
  FixtureTable& AddRaw(std::string name, std::string gzip, int64_t modTime) {
    files_.push_back(FixtureFile{std::move(name), std::move(gzip), 0, modTime});
    return *this;
  }
  const AssetTable& Build() {
    for (const FixtureFile& file : files_) {
      entries_.push_back(AssetEntry{file.name, file.gzip, file.size, file.modTime});
    }
    table_.emplace(entries_);
    return *table_;
  }

 private:
  std::vector<FixtureFile> files_;
  std::vector<AssetEntry> entries_;
  std::optional<AssetTable> table_;
};

}  // namespace nimbo::explorer::testing
