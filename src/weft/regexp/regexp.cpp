#include "weft/regexp/regexp.h"

#include "weft/regexp/compiler.h"
#include "weft/regexp/parser.h"

namespace nimbo::weft::regexp {

Result<Regexp> Regexp::NewParsedWithLimit(std::string_view pattern, const Node& parsed, uint64_t size_limit) {
  auto prog = Compiler(size_limit).Compile(parsed);
  if (!prog) return Fail(prog.error());
  auto dfa = Dfa::Build(*prog);
  if (!dfa) return Fail(dfa.error());
  Regexp re;
  re.orig_.assign(pattern);
  re.dfa_ = std::move(*dfa);
  return re;
}

Result<Regexp> Regexp::New(std::string_view pattern) {
  auto parsed = Parse(pattern);
  if (!parsed) return Fail(parsed.error());
  return NewParsedWithLimit(pattern, **parsed, DefaultLimit);
}

}  // namespace nimbo::weft::regexp
