#pragma once
// A set of words (stop words, articles, keywords) that token filters
// consult. Filled while it is built, immutable afterwards.
//
// The text form is one or more words per line separated by white space;
// "#" and "|" start a comment that runs to the end of the line.

#include <string>
#include <string_view>
#include <unordered_set>

#include "util/error.h"
#include "util/string_hash.h"

namespace nimbo::analysis {

class TokenMap {
 public:
  // The noun of this kind of component in the registry's messages.
  static constexpr std::string_view kComponentNoun = "token map";

  void AddToken(std::string_view word) { words_.emplace(word); }
  // Reads the whole file and loads its lines.
  Status LoadFile(const std::string& path);
  void LoadBytes(std::string_view bytes);
  void LoadLine(std::string_view line);

  bool Contains(std::string_view word) const { return words_.find(word) != words_.end(); }
  size_t size() const { return words_.size(); }
  // Calls visit(std::string_view) once per word, in no particular order.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const std::string& word : words_) visit(std::string_view(word));
  }

 private:
  std::unordered_set<std::string, StringHash, std::equal_to<>> words_;
};

}  // namespace nimbo::analysis
