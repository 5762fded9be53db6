#pragma once
// The syntax tree of a parsed regular expression. Produced by Parse
// (parser.h) and consumed by the byte-program compiler; it keeps only what
// matching needs (no capture indexes are used downstream).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nimbo::weft::regexp {

enum class Op : uint8_t {
  kNoMatch,
  kEmptyMatch,
  kLiteral,    // runes: the characters, in order
  kCharClass,  // runes: sorted, disjoint inclusive ranges as lo, hi pairs
  kAnyCharNotNL,
  kAnyChar,
  kBeginLine,
  kEndLine,
  kBeginText,
  kEndText,
  kWordBoundary,
  kNoWordBoundary,
  kCapture,  // sub[0]
  kStar,     // sub[0]
  kPlus,     // sub[0]
  kQuest,    // sub[0]
  kRepeat,   // sub[0]{min,max}; max -1 = unbounded
  kConcat,
  kAlternate,
};

enum Flag : uint16_t {
  kFoldCase = 1 << 0,    // case-insensitive literal
  kNonGreedy = 1 << 1,   // lazy repetition
  kDotNL = 1 << 2,       // parse state: . matches \n
  kMultiLine = 1 << 3,   // parse state: ^ and $ match at line ends
  kSwapGreed = 1 << 4,   // parse state: (?U)
};

struct Node {
  explicit Node(Op o, uint16_t f = 0) : op(o), flags(f) {}

  Op op;
  uint16_t flags = 0;
  std::vector<char32_t> runes;
  std::vector<std::unique_ptr<Node>> sub;
  int min = 0;
  int max = 0;
  std::string name;  // capture name, if any
};

}  // namespace nimbo::weft::regexp
