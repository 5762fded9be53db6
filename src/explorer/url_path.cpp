/*
 * Cleans paths and takes their last element by string work alone, without touching any file
 * system.
 */
#include "explorer/url_path.h"

namespace nimbo::explorer {

std::string CleanPath(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path.front() == '/';
  std::string out;
  if (rooted) out.push_back('/');
  // `floor` is where ".." may no longer remove anything: after the root, or
  // after leading ".." elements of a relative path.
  size_t floor = out.size();
  size_t i = 0;
  while (i < path.size()) {
    size_t end = path.find('/', i);
    if (end == std::string_view::npos) end = path.size();
    std::string_view element = path.substr(i, end - i);
    i = end + 1;
    if (element.empty() || element == ".") continue;
    // "/../a/b/../c/" cleans to "/a/c": the first ".." cannot pass the root and is dropped, and
    // the second cuts "b" back to its slash. In "../x/.." the leading ".." is kept and raises
    // floor, so the result is "..".
    if (element == "..") {
      if (out.size() > floor) {
        size_t cut = out.rfind('/');
        out.resize(cut == std::string::npos || cut < floor ? floor : cut);
      } else if (!rooted) {
        if (!out.empty()) out.push_back('/');
        out += "..";
        floor = out.size();
      }
      continue;
    }
    if (out.size() > (rooted ? 1u : 0u)) out.push_back('/');
    out += element;
  }
  if (out.empty()) return ".";
  return out;
}

std::string_view BaseName(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace nimbo::explorer
