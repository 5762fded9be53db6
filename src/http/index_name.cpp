/*
 * Checks a name before it is joined to the data directory, rejecting any name that could point
 * anywhere but one direct child of it.
 */
#include "http/index_name.h"

#include <algorithm>

#include "util/text_form.h"
#include "util/utf8.h"

namespace nimbo::http {
namespace {

constexpr size_t kMaxNameBytes = 255;

}  // namespace

Status CheckIndexName(std::string_view name) {
  const bool hasBadByte = std::any_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  // Length counts bytes, not characters, so 128 two-byte UTF-8 characters make 256 bytes and fail.
  if (hasBadByte || name == "." || name == ".." || name.size() > kMaxNameBytes || !ValidUtf8(name)) {
    return Fail("invalid index name " + Quote(name) +
                ": an index name must be a single directory name of at most 255 bytes, without path "
                "separators or control characters, and not \".\" or \"..\"");
  }
  return {};
}

}  // namespace nimbo::http
