#pragma once
// A regular expression as a byte automaton: a term matches when the whole
// term is matched. Built from an expression already parsed (parser.h), as
// callers validate patterns before searching. Immutable; safe to share.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"
#include "weft/automaton.h"
#include "weft/regexp/regexp_dfa.h"
#include "weft/regexp/syntax.h"

namespace nimbo::weft::regexp {

// Bytes of program the compiler may produce.
inline constexpr uint64_t DefaultLimit = 10 * (uint64_t{1} << 20);

class Regexp final : public Automaton {
 public:
  static Result<Regexp> NewParsedWithLimit(std::string_view pattern, const Node& parsed, uint64_t size_limit);
  // Parses `pattern` and builds it with DefaultLimit.
  static Result<Regexp> New(std::string_view pattern);

  const std::string& orig() const { return orig_; }
  size_t num_states() const { return dfa_.num_states(); }

  uint64_t Accept(uint64_t s, uint8_t b) const override { return dfa_.Next(s, b); }
  bool CanMatch(uint64_t s) const override { return s > 0 && s < dfa_.num_states(); }
  bool IsMatch(uint64_t s) const override { return dfa_.IsMatch(s); }
  uint64_t Start() const override { return 1; }
  bool WillAlwaysMatch(uint64_t) const override { return false; }

 private:
  std::string orig_;
  Dfa dfa_;
};

}  // namespace nimbo::weft::regexp
