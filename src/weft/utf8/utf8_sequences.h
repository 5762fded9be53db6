#pragma once
// Splits a range of Unicode scalar values into byte-range sequences: every
// scalar in the range, and nothing else, is spelled by exactly one sequence,
// where the k-th byte of its UTF-8 encoding falls in the sequence's k-th
// byte range. Surrogates are never included. Byte automata are built from
// these sequences.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "util/error.h"

namespace nimbo::weft::utf8 {

struct Range {
  uint8_t Start = 0;
  uint8_t End = 0;

  bool Matches(uint8_t b) const { return Start <= b && b <= End; }
  bool operator==(const Range&) const = default;
};

struct Sequence {
  std::array<Range, 4> ranges{};
  uint8_t len = 0;  // 1 to 4

  bool operator==(const Sequence&) const = default;
};

using Sequences = std::vector<Sequence>;

struct ScalarRange {
  uint32_t start = 0;
  uint32_t end = 0;
};
using RangeStack = std::vector<ScalarRange>;

// Replaces `*out` with the sequences of [start, end] in ascending order,
// using `stack` as scratch; both keep their capacity between calls.
Status NewSequencesPrealloc(uint32_t start, uint32_t end, Sequences* out, RangeStack* stack);

// Appends the UTF-8 encoding of scalar `c` (which must not be a surrogate
// or above U+10FFFF) to `out`; returns the number of bytes.
int EncodeRune(uint32_t c, uint8_t out[4]);
void AppendRune(std::string& out, uint32_t c);

}  // namespace nimbo::weft::utf8
