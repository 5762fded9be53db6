#pragma once
// The built-in word lists (stop words, articles), embedded in the program at
// build time from the text files of each language's directory.

#include <span>
#include <string_view>

namespace nimbo::analysis::lang {

struct WordList {
  std::string_view name;  // the token map's registered name, e.g. "stop_en"
  std::string_view text;  // token-map text: words, white space, comments
};

// Static storage; valid for the life of the process.
std::span<const WordList> BuiltinWordLists();

}  // namespace nimbo::analysis::lang
