#pragma once
// The "Content-Type" of a served file.

#include <string_view>

namespace nimbo::explorer {

// By the extension of `name` from the fixed table of the kinds of files the
// interface ships; a name without a known extension is judged by its
// content: text when it holds no control bytes, otherwise octet-stream.
std::string_view ContentTypeFor(std::string_view name, std::string_view content);

}  // namespace nimbo::explorer
