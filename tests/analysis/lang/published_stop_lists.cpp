/*
 * Pulls one named file out of a zip archive and parses it as a stop list. ReadZipEntry loads the
 * whole archive into memory, scans back from its end for the end-of-directory record, walks the
 * central directory to the first entry whose name matches byte for byte, then follows that entry's
 * local header to its data, which inflateRaw decompresses when deflated. ReadPublishedStopList
 * parses those bytes by one of two line formats into a sorted set, so repeated words collapse.
 */
#include "published_stop_lists.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace nimbo::analysis::testing {
namespace {

constexpr uint32_t kEndOfDirectory = 0x06054b50;
constexpr uint32_t kDirectoryEntry = 0x02014b50;
constexpr uint32_t kLocalHeader = 0x04034b50;
constexpr size_t kEndOfDirectorySize = 22;
constexpr size_t kDirectoryEntrySize = 46;
constexpr size_t kLocalHeaderSize = 30;

// Least significant byte first: bytes 0x34 0x12 with width 2 give 0x1234; callers keep at + width
// inside bytes.
uint32_t le(std::string_view bytes, size_t at, size_t width) {
  uint32_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return v;
}

// One inflate call with Z_FINISH must finish the stream into a buffer of the directory's stated
// size; negative window bits mean raw deflate without a zlib header.
std::optional<std::string> inflateRaw(std::string_view compressed, size_t size) {
  std::string out(size, '\0');
  z_stream stream{};
  if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return std::nullopt;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  // Called before the check so the zlib state is freed on failure as well.
  inflateEnd(&stream);
  if (result != Z_STREAM_END || stream.total_out != size) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::string> ReadZipEntry(const std::string& archive, std::string_view entry) {
  std::ifstream in(archive, std::ios::binary);
  const std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (zip.size() < kEndOfDirectorySize) return std::nullopt;
  // The end-of-directory record closes the archive, before a comment of at
  // most 64 KiB.
  size_t end = zip.size() - kEndOfDirectorySize;
  // Scans back one byte at a time from the last place the record can start, giving up at the
  // file's start or past the longest possible comment.
  while (le(zip, end, 4) != kEndOfDirectory) {
    if (end == 0 || zip.size() - end > kEndOfDirectorySize + 0xFFFF) return std::nullopt;
    --end;
  }
  size_t at = le(zip, end + 16, 4);
  for (uint32_t n = le(zip, end + 10, 2); n > 0; --n) {
    if (at + kDirectoryEntrySize > zip.size() || le(zip, at, 4) != kDirectoryEntry) return std::nullopt;
    const uint32_t method = le(zip, at + 10, 2);
    const uint32_t compressedSize = le(zip, at + 20, 4);
    const uint32_t size = le(zip, at + 24, 4);
    const size_t nameLength = le(zip, at + 28, 2);
    const size_t skip = nameLength + le(zip, at + 30, 2) + le(zip, at + 32, 2);
    const size_t local = le(zip, at + 42, 4);
    if (std::string_view(zip).substr(at + kDirectoryEntrySize, nameLength) != entry) {
      at += kDirectoryEntrySize + skip;
      continue;
    }
    // The local header has its own name and extra lengths, which can differ from the directory's,
    // so the data offset is taken from it.
    if (local + kLocalHeaderSize > zip.size() || le(zip, local, 4) != kLocalHeader) return std::nullopt;
    const size_t data = local + kLocalHeaderSize + le(zip, local + 26, 2) + le(zip, local + 28, 2);
    if (data + compressedSize > zip.size()) return std::nullopt;
    const std::string_view compressed = std::string_view(zip).substr(data, compressedSize);
    // Method 0 is stored data, returned as is; any method besides that and deflate gives nothing.
    if (method == 0) return std::string(compressed);
    if (method == Z_DEFLATED) return inflateRaw(compressed, size);
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::set<std::string>> ReadPublishedStopList(std::string_view entry) {
  const std::optional<std::string> text = ReadZipEntry(kPublishedStopListJar, entry);
  if (!text) return std::nullopt;
  const bool snowball = entry.ends_with("_stop.txt");
  std::set<std::string> words;
  std::istringstream lines(*text);
  std::string line;
  while (std::getline(lines, line)) {
    if (snowball) {
      std::istringstream split(line.substr(0, line.find('|')));
      for (std::string word; split >> word;) words.insert(word);
    } else if (!line.starts_with('#')) {
      // The line is the word, white space trimmed.
      const size_t first = line.find_first_not_of(" \t\r\f\v");
      if (first != std::string::npos) words.insert(line.substr(first, line.find_last_not_of(" \t\r\f\v") - first + 1));
    }
  }
  return words;
}

}  // namespace nimbo::analysis::testing
