#pragma once
// One state decoded in place from FST bytes. Decoding reads only the header
// fields and checks that the whole state lies inside the states area;
// transitions are read on demand. Every target it reports is either the
// empty state (0) or lies strictly below the state itself, so any walk
// through corrupt bytes still moves downwards and ends.
//
// Holds a pointer into the borrowed bytes: valid while they are.

#include <cstdint>
#include <span>

#include "util/error.h"

namespace nimbo::weft {

class State {
 public:
  // An address no valid transition leads to; decoding it fails.
  static constexpr uint64_t kCorruptAddr = ~uint64_t{0};

  // Decodes the state at `addr` from `states` (the FST bytes without the
  // footer). Fails with "invalid address" when it does not fit.
  Status Decode(std::span<const uint8_t> states, uint64_t addr);

  uint64_t addr() const { return addr_; }
  bool final() const { return final_; }
  uint64_t final_output() const { return final_output_; }
  unsigned num_transitions() const { return num_trans_; }

  uint8_t Input(unsigned i) const { return single_ ? single_in_ : data_[inputs_top_ - i]; }
  uint64_t Output(unsigned i) const;
  uint64_t Target(unsigned i) const;

  // Index of the transition on `b`, or -1.
  int Find(uint8_t b) const;
  // Index of the last transition whose input is smaller than `b`, or -1.
  int LastBelow(uint8_t b) const;

 private:
  uint64_t TargetFromDelta(uint64_t delta) const {
    if (delta == 0) return 0;
    return delta > start_ ? kCorruptAddr : start_ - delta;
  }

  const uint8_t* data_ = nullptr;
  uint64_t addr_ = 0;
  uint64_t start_ = 0;  // lowest byte of the state
  uint64_t final_output_ = 0;
  bool final_ = false;
  bool single_ = false;
  unsigned num_trans_ = 0;
  // Single-transition form, fully decoded.
  uint8_t single_in_ = 0;
  uint64_t single_out_ = 0;
  uint64_t single_target_ = 0;
  // Multi-transition form: field sizes and the offset just above each list
  // (transition i's entry lies i entries below it).
  uint8_t tsize_ = 0;
  uint8_t osize_ = 0;
  uint64_t inputs_top_ = 0;  // offset of transition 0's input
  uint64_t deltas_end_ = 0;
  uint64_t outputs_end_ = 0;
};

}  // namespace nimbo::weft
