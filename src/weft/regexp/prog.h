#pragma once
// The byte program a regular expression compiles to: a list of
// instructions over UTF-8 bytes, executed as an NFA by the DFA builder.

#include <cstdint>
#include <vector>

namespace nimbo::weft::regexp {

enum class InstOp : uint8_t { kMatch = 0, kJmp = 1, kSplit = 2, kRange = 3 };

struct Inst {
  InstOp op = InstOp::kMatch;
  uint32_t to = 0;  // kJmp target
  uint32_t split_a = 0;
  uint32_t split_b = 0;
  uint8_t range_start = 0;  // kRange: inclusive byte range
  uint8_t range_end = 0;
};

// Each instruction counts this many bytes against the program size limit.
inline constexpr uint64_t kInstSize = 40;

using Prog = std::vector<Inst>;

}  // namespace nimbo::weft::regexp
