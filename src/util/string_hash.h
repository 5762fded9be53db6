#pragma once
// Transparent hashing for string-keyed unordered containers, so that they
// can be searched with a std::string_view without building a std::string.
//
//   std::unordered_map<std::string, V, StringHash, std::equal_to<>> map;
//   map.find(std::string_view("key"));

#include <functional>
#include <string_view>

namespace nimbo {

struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace nimbo
