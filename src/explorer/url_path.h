#pragma once
// Slash-separated URL paths: lexical cleaning and the last element, with the
// same results as the path rules that browsers and servers agree on. Used by
// the file server and the file systems behind it.

#include <string>
#include <string_view>

namespace nimbo::explorer {

// The shortest path equivalent to `path` by purely lexical processing:
// repeated slashes become one, "." elements go, each ".." removes the element
// before it, and ".." at the start of a rooted path is dropped. A trailing
// slash is removed (except for the root "/"); an empty result is ".".
std::string CleanPath(std::string_view path);

// The last element of `path` after trailing slashes are removed; "/" for a
// path of slashes only and "." for an empty path.
std::string_view BaseName(std::string_view path);

}  // namespace nimbo::explorer
