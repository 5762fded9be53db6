/*
 * Picks a served file's Content-Type: the extension after the last dot in the last path element is
 * compared case-insensitively with a fixed table, and without a match the first bytes of the
 * content decide between plain text and octet-stream.
 */
#include "explorer/content_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace nimbo::explorer {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kByExtension = {{
    {".css", "text/css; charset=utf-8"},
    {".eot", "application/vnd.ms-fontobject"},
    {".gif", "image/gif"},
    {".gzip", "application/x-gzip"},
    {".htm", "text/html; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".ico", "image/x-icon"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".md", "text/markdown; charset=utf-8"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".woff", "font/woff"},
}};

// Looks at as much of the content as a browser would before deciding.
constexpr size_t kSniffLength = 512;

bool looksLikeText(std::string_view content) {
  content = content.substr(0, std::min(content.size(), kSniffLength));
  return std::none_of(content.begin(), content.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    // Only bytes below 0x20 other than tab, newline, carriage return and form feed mark binary;
    // bytes from 0x80 up pass, so UTF-8 counts as text, and empty content is text too.
    return b < 0x20 && b != '\t' && b != '\n' && b != '\r' && b != '\f';
  });
}

}  // namespace

std::string_view ContentTypeFor(std::string_view name, std::string_view content) {
  const size_t slash = name.rfind('/');
  const size_t dot = name.rfind('.');
  // A dot counts only inside the last path element, so "/v1.2/readme" has no extension and falls
  // through to the content test.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string_view ext = name.substr(dot);
    for (const auto& [known, type] : kByExtension) {
      // Only `ext` is lowered, so table keys must stay lower-case; lengths must match exactly, so
      // ".JS" hits ".js" but ".jsx" hits nothing.
      if (std::equal(ext.begin(), ext.end(), known.begin(), known.end(),
                     [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; })) {
        return type;
      }
    }
  }
  return looksLikeText(content) ? "text/plain; charset=utf-8" : "application/octet-stream";
}

}  // namespace nimbo::explorer
