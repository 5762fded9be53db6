/*
 * Works on UTF-8 bytes: a final s or S preceded by one of three apostrophe encodings is cut off
 * together with that apostrophe.
 */
#include "analysis/lang/en/english.h"

#include <string_view>

namespace nimbo::analysis::lang::en {

void RemovePossessive(std::string& term) {
  const std::string_view t = term;
  if (!t.ends_with('s') && !t.ends_with('S')) return;
  const std::string_view rest = t.substr(0, t.size() - 1);
  for (std::string_view apostrophe : {"'", "\u2019", "\uFF07"}) {
    if (rest.ends_with(apostrophe)) {
      term.resize(rest.size() - apostrophe.size());
      return;
    }
  }
}

}  // namespace nimbo::analysis::lang::en
