/*
 * Compiles a parsed tree into a byte program within a size limit, then builds its DFA; New parses
 * the pattern first and uses DefaultLimit.
 */
#include "weft/regexp/regexp.h"

#include "weft/regexp/compiler.h"
#include "weft/regexp/parser.h"

namespace nimbo::weft::regexp {

Result<Regexp> Regexp::NewParsedWithLimit(std::string_view pattern, const Node& parsed, uint64_t size_limit) {
  NIMBO_ASSIGN_OR_RETURN(auto prog, Compiler(size_limit).Compile(parsed));
  NIMBO_ASSIGN_OR_RETURN(auto dfa, Dfa::Build(prog));
  Regexp re;
  // orig_ keeps the pattern text only so that orig() can return it.
  re.orig_.assign(pattern);
  re.dfa_ = std::move(dfa);
  return re;
}

Result<Regexp> Regexp::New(std::string_view pattern) {
  NIMBO_ASSIGN_OR_RETURN(auto parsed, Parse(pattern));
  return NewParsedWithLimit(pattern, *parsed, DefaultLimit);
}

}  // namespace nimbo::weft::regexp
