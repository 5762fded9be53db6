/*
 * Turns a syntax tree into a flat instruction vector by recursive descent, each node appending its
 * code at the end. Alternatives are chained with split instructions whose second target is the
 * next alternative. Forward jumps are patched once the end of the construct is known. Character
 * ranges are lowered to UTF-8 byte sequences, so the program runs on bytes. CheckSize runs after
 * each range, class and node, and fails the compile once the instruction count times kInstSize
 * passes the limit.
 */
#include "weft/regexp/compiler.h"

#include "weft/regexp/case_fold.h"
#include "weft/regexp/char_class.h"

namespace nimbo::weft::regexp {

Error ErrNoLazy() { return Error("lazy quantifiers are not allowed", kCodeNoLazy); }
Error ErrNoEmpty() { return Error("zero width assertions not allowed", kCodeNoEmpty); }
Error ErrNoWordBoundary() { return Error("word boundaries are not allowed", kCodeNoWordBoundary); }
Error ErrCompiledTooBig() { return Error("too many instructions", kCodeCompiledTooBig); }

Result<Prog> Compiler::Compile(const Node& node) {
  prog_.clear();
  prog_.reserve(16);
  NIMBO_RETURN_IF_ERROR(CompileNode(node));
  Emit(InstOp::kMatch);
  return std::move(prog_);
}

uint32_t Compiler::Emit(InstOp op) {
  // The pool grows 16 instructions at a time.
  if (prog_.size() == prog_.capacity()) prog_.reserve(prog_.size() + 16);
  prog_.push_back(Inst{.op = op});
  // Returns the index of the new instruction.
  return Top() - 1;
}

Status Compiler::CheckSize() const {
  if (prog_.size() * kInstSize > size_limit_) return Fail(ErrCompiledTooBig());
  return {};
}

void Compiler::EmitSequence(const utf8::Sequence& seq) {
  // One range instruction per byte of the sequence, in order.
  for (int k = 0; k < seq.len; ++k) {
    uint32_t i = Emit(InstOp::kRange);
    prog_[i].range_start = seq.ranges[k].Start;
    prog_[i].range_end = seq.ranges[k].End;
  }
}

Status Compiler::CompileRange(char32_t lo, char32_t hi) {
  // Splits [lo, hi] into byte-sequence alternatives in the reused seqs_ buffer, so the reference
  // below holds only until the next split.
  NIMBO_RETURN_IF_ERROR(utf8::NewSequencesPrealloc(lo, hi, &seqs_, &range_stack_));
  const utf8::Sequences& seqs = seqs_;  // nothing below splits again
  if (seqs.empty()) {
    // Only surrogates: nothing can match.
    uint32_t i = Emit(InstOp::kRange);
    prog_[i].range_start = 1;
    prog_[i].range_end = 0;
    return {};
  }
  std::vector<uint32_t> jumps;
  // Each sequence but the last gets a split (enter it, or try the rest) and a jump to the shared
  // end. Example: three sequences give split, seq0, jmp, split, seq1, jmp, seq2, and both jumps
  // are patched to just past seq2.
  for (size_t k = 0; k + 1 < seqs.size(); ++k) {
    uint32_t split = Emit(InstOp::kSplit);
    prog_[split].split_a = Top();
    EmitSequence(seqs[k]);
    jumps.push_back(Emit(InstOp::kJmp));
    prog_[split].split_b = Top();
  }
  EmitSequence(seqs.back());
  for (uint32_t j : jumps) prog_[j].to = Top();
  return CheckSize();
}

Status Compiler::CompileClass(const std::vector<char32_t>& ranges) {
  if (ranges.empty()) {
    // A class that holds no character matches nothing. An unsatisfiable
    // byte range says so; compiling it to nothing would match the empty
    // string instead.
    uint32_t i = Emit(InstOp::kRange);
    prog_[i].range_start = 1;
    prog_[i].range_end = 0;
    return CheckSize();
  }
  std::vector<uint32_t> jumps;
  // The same chaining over class ranges; k + 2 < size stops before the last pair, which is
  // compiled without a split.
  for (size_t k = 0; k + 2 < ranges.size(); k += 2) {
    uint32_t split = Emit(InstOp::kSplit);
    prog_[split].split_a = Top();
    NIMBO_RETURN_IF_ERROR(CompileRange(ranges[k], ranges[k + 1]));
    jumps.push_back(Emit(InstOp::kJmp));
    prog_[split].split_b = Top();
  }
  NIMBO_RETURN_IF_ERROR(CompileRange(ranges[ranges.size() - 2], ranges.back()));
  for (uint32_t j : jumps) prog_[j].to = Top();
  return CheckSize();
}

Status Compiler::CompileNode(const Node& node) {
  // Checked before the op, so a lazy node of any kind is refused.
  if (node.flags & kNonGreedy) return Fail(ErrNoLazy());
  switch (node.op) {
    case Op::kBeginLine:
    case Op::kEndLine:
    case Op::kBeginText:
    case Op::kEndText:
      return Fail(ErrNoEmpty());
    case Op::kWordBoundary:
    case Op::kNoWordBoundary:
      return Fail(ErrNoWordBoundary());
    case Op::kEmptyMatch:
      // Emits nothing, so the empty string matches.
      break;
    case Op::kNoMatch:
      NIMBO_RETURN_IF_ERROR(CompileClass({}));
      break;
    case Op::kLiteral:
      for (char32_t r : node.runes) {
        // A case-folded rune becomes a class of its whole orbit, cleaned so equal or adjacent
        // members merge.
        if (node.flags & kFoldCase) {
          std::vector<char32_t> cls = {r, r};
          fold_scratch_.clear();
          AppendFoldOrbit(r, fold_scratch_);
          for (char32_t f : fold_scratch_) cls.insert(cls.end(), {f, f});
          CleanClass(cls);
          NIMBO_RETURN_IF_ERROR(CompileClass(cls));
        } else {
          NIMBO_RETURN_IF_ERROR(CompileRange(r, r));
        }
      }
      break;
    case Op::kAnyChar:
      NIMBO_RETURN_IF_ERROR(CompileClass({0, kMaxRune}));
      break;
    case Op::kAnyCharNotNL:
      // Everything except newline 0x0A.
      NIMBO_RETURN_IF_ERROR(CompileClass({0, 0x09, 0x0B, kMaxRune}));
      break;
    case Op::kCharClass:
      NIMBO_RETURN_IF_ERROR(CompileClass(node.runes));
      break;
    case Op::kCapture:
      // Captures do not change which terms match, so only the body is compiled.
      NIMBO_RETURN_IF_ERROR(CompileNode(*node.sub[0]));
      break;
    case Op::kConcat:
      for (const auto& s : node.sub) NIMBO_RETURN_IF_ERROR(CompileNode(*s));
      break;
    case Op::kAlternate: {
      std::vector<uint32_t> jumps;
      for (size_t k = 0; k + 1 < node.sub.size(); ++k) {
        uint32_t split = Emit(InstOp::kSplit);
        prog_[split].split_a = Top();
        NIMBO_RETURN_IF_ERROR(CompileNode(*node.sub[k]));
        jumps.push_back(Emit(InstOp::kJmp));
        prog_[split].split_b = Top();
      }
      NIMBO_RETURN_IF_ERROR(CompileNode(*node.sub.back()));
      for (uint32_t j : jumps) prog_[j].to = Top();
      break;
    }
    case Op::kQuest: {
      // split_a enters the body; split_b skips past it.
      uint32_t split = Emit(InstOp::kSplit);
      prog_[split].split_a = Top();
      NIMBO_RETURN_IF_ERROR(CompileNode(*node.sub[0]));
      prog_[split].split_b = Top();
      break;
    }
    case Op::kStar: {
      // A loop: the jump returns to the split, whose other branch exits past the jump.
      uint32_t split = Emit(InstOp::kSplit);
      prog_[split].split_a = Top();
      NIMBO_RETURN_IF_ERROR(CompileNode(*node.sub[0]));
      uint32_t jmp = Emit(InstOp::kJmp);
      prog_[jmp].to = split;
      prog_[split].split_b = Top();
      break;
    }
    case Op::kPlus: {
      // Body first, then a split back to its start or onward, so the body runs at least once.
      uint32_t start = Top();
      NIMBO_RETURN_IF_ERROR(CompileNode(*node.sub[0]));
      uint32_t split = Emit(InstOp::kSplit);
      prog_[split].split_a = start;
      prog_[split].split_b = Top();
      break;
    }
    case Op::kRepeat: {
      const Node& x = *node.sub[0];
      // Example: x{2,4} emits x x and then two optional copies, each guarded by a split whose exit
      // is patched to the very end; x{2,} emits x x and a star loop; x{0,0} emits nothing.
      for (int k = 0; k < node.min; ++k) NIMBO_RETURN_IF_ERROR(CompileNode(x));
      if (node.max == -1) {
        uint32_t split = Emit(InstOp::kSplit);
        prog_[split].split_a = Top();
        NIMBO_RETURN_IF_ERROR(CompileNode(x));
        uint32_t jmp = Emit(InstOp::kJmp);
        prog_[jmp].to = split;
        prog_[split].split_b = Top();
      } else {
        std::vector<uint32_t> splits;
        for (int k = node.min; k < node.max; ++k) {
          uint32_t split = Emit(InstOp::kSplit);
          prog_[split].split_a = Top();
          splits.push_back(split);
          NIMBO_RETURN_IF_ERROR(CompileNode(x));
        }
        for (uint32_t s : splits) prog_[s].split_b = Top();
      }
      break;
    }
  }
  // Checked after every node, so a deep tree fails at the first node that passes the limit.
  return CheckSize();
}

}  // namespace nimbo::weft::regexp
