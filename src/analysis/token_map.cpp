/*
 * Loads a token map from its text form: a file is read whole into memory, cut at newlines, and
 * each line, with its comment stripped, gives its white-space-separated words to AddToken, where
 * duplicates collapse in the set.
 */
#include "analysis/token_map.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace nimbo::analysis {
namespace {

// ASCII white space only, so no byte of a multi-byte UTF-8 character ever separates words.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

Status TokenMap::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail("open " + path + ": " + std::strerror(errno));
  std::ostringstream contents;
  contents << in.rdbuf();
  // bad() reports a read error; reaching the end of the file sets eof and fail, not bad.
  if (in.bad()) return Fail("read " + path + ": " + std::strerror(errno));
  LoadBytes(contents.str());
  return {};
}

void TokenMap::LoadBytes(std::string_view bytes) {
  while (!bytes.empty()) {
    // A last line without a newline is still loaded (npos takes the rest), and a trailing newline
    // ends the loop because bytes becomes empty.
    const size_t newline = bytes.find('\n');
    LoadLine(bytes.substr(0, newline));
    if (newline == std::string_view::npos) break;
    bytes.remove_prefix(newline + 1);
  }
}

void TokenMap::LoadLine(std::string_view line) {
  // Cut at the first "#" or "|": "the # article" loads only "the".
  line = line.substr(0, line.find_first_of("#|"));
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isSpace(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !isSpace(line[i])) ++i;
    // Trailing white space leaves i == start, so no empty word is added.
    if (i > start) AddToken(line.substr(start, i - start));
  }
}

}  // namespace nimbo::analysis
