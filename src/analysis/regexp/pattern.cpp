/*
 * Compiles expressions into RE2 programs that copies of a Pattern share, and answers two questions
 * that need no match loop: whether any match exists, and how many bytes the character at a
 * position takes.
 */
#include "analysis/regexp/pattern.h"

#include <string>

#include "util/utf8.h"

namespace nimbo::analysis::regexp {

Result<Pattern> Pattern::Compile(std::string_view expr) {
  re2::RE2::Options options;
  options.set_log_errors(false);
  // Leftmost-first (the default), UTF-8 text, no implicit anchoring.
  auto re = std::make_shared<const re2::RE2>(re2::StringPiece(expr.data(), expr.size()), options);
  // The error comes back as a value, and with error logging turned off a bad expression writes
  // nothing to RE2's log.
  if (!re->ok()) return Fail("error parsing regexp: " + re->error());
  return Pattern(std::move(re));
}

bool Pattern::Contains(std::string_view text) const {
  return re2::RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *re_);
}

size_t Pattern::charLength(std::string_view text, size_t pos) {
  // An invalid byte counts as length 1, so ForEachMatch still moves forward after an empty match
  // on broken UTF-8.
  return DecodeRune(text.substr(pos)).length;
}

}  // namespace nimbo::analysis::regexp
