#pragma once
// Compiles a syntax tree into a byte program. Anchors, word boundaries and
// lazy quantifiers have no meaning when a whole term must match and are
// refused; the program grows no larger than the size limit.

#include <cstdint>

#include "util/error.h"
#include "weft/regexp/prog.h"
#include "weft/regexp/syntax.h"
#include "weft/utf8/utf8_sequences.h"

namespace nimbo::weft::regexp {

inline constexpr int kCodeNoLazy = 9111;
inline constexpr int kCodeNoEmpty = 9112;
inline constexpr int kCodeNoWordBoundary = 9113;
inline constexpr int kCodeCompiledTooBig = 9114;
inline constexpr int kCodeTooManyStates = 9115;

Error ErrNoLazy();           // "lazy quantifiers are not allowed"
Error ErrNoEmpty();          // "zero width assertions not allowed"
Error ErrNoWordBoundary();   // "word boundaries are not allowed"
Error ErrCompiledTooBig();   // "too many instructions"

class Compiler {
 public:
  explicit Compiler(uint64_t size_limit) : size_limit_(size_limit) {}

  // Compiles `node` followed by a final match instruction.
  Result<Prog> Compile(const Node& node);

 private:
  // Appends the instructions of `node` (no final match).
  Status CompileNode(const Node& node);
  Status CompileClass(const std::vector<char32_t>& ranges);
  Status CompileRange(char32_t lo, char32_t hi);
  void EmitSequence(const utf8::Sequence& seq);
  uint32_t Emit(InstOp op);
  uint32_t Top() const { return static_cast<uint32_t>(prog_.size()); }
  Status CheckSize() const;

  uint64_t size_limit_;
  Prog prog_;
  utf8::Sequences seqs_;
  utf8::RangeStack range_stack_;
  std::vector<char32_t> fold_scratch_;
};

}  // namespace nimbo::weft::regexp
