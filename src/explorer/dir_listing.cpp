#include "explorer/dir_listing.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace nimbo::explorer {
namespace {

// A relative link to `name`: every byte outside the unreserved and the few
// path-safe characters is percent-encoded, ":" among them, so that a name
// is never read as a URL scheme.
std::string hrefFor(std::string_view name) {
  static constexpr std::string_view kSafe = "-._~/!$()*+,;=@";
  std::string out;
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) || kSafe.find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      out += fmt::format("%{:02X}", b);
    }
  }
  return out;
}

std::string escapeHtml(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&#34;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string DirListingHtml(std::vector<DirEntry> entries) {
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  std::string page = "<!doctype html>\n<meta name=\"viewport\" content=\"width=device-width\">\n<pre>\n";
  for (const DirEntry& entry : entries) {
    const std::string shown = entry.isDir ? entry.name + "/" : entry.name;
    page += fmt::format("<a href=\"{}\">{}</a>\n", hrefFor(shown), escapeHtml(shown));
  }
  page += "</pre>\n";
  return page;
}

}  // namespace nimbo::explorer
