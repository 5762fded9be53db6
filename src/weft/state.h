#pragma once
// One state decoded in place from FST bytes. Decoding reads only the header
// fields and checks that the whole state lies inside the states area;
// transitions are read on demand. Every target it reports is either the
// empty state (0) or lies strictly below the state itself, so any walk
// through corrupt bytes still moves downwards and ends.
//
// Holds a pointer into the borrowed bytes: valid while they are. Inline
// because lookups and walks decode one state per key byte.

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "util/error.h"
#include "weft/format.h"

namespace nimbo::weft {

class State {
 public:
  // An address no valid transition leads to; decoding it fails.
  static constexpr uint64_t kCorruptAddr = ~uint64_t{0};

  // Decodes the state at `addr` from `states` (the FST bytes without the
  // footer). Fails with "invalid address" when it does not fit.
  Status Decode(std::span<const uint8_t> states, uint64_t addr) {
    data_ = states.data();
    len_ = states.size();
    addr_ = addr;
    if (addr < kHeaderSize || addr >= len_) [[unlikely]] return DecodeOutside();
    const uint8_t header = data_[addr];
    return (header & kOneTransition) ? DecodeSingle(header) : DecodeMulti(header);
  }

  uint64_t addr() const { return addr_; }
  bool final() const { return final_; }
  uint64_t final_output() const { return final_output_; }
  unsigned num_transitions() const { return num_trans_; }

  uint8_t Input(unsigned i) const { return single_ ? single_in_ : data_[inputs_top_ - i]; }
  uint64_t Output(unsigned i) const {
    if (single_) return single_out_;
    return osize_ == 0 ? 0 : Read(outputs_end_ - uint64_t{i + 1} * osize_, osize_);
  }
  uint64_t Target(unsigned i) const {
    if (single_) return single_target_;
    return TargetFromDelta(Read(deltas_end_ - uint64_t{i + 1} * tsize_, tsize_));
  }

  // Index of the transition on `b`, or -1. Inputs ascend with the index;
  // on corrupt bytes that do not, the answer may be wrong but stays in range.
  int Find(uint8_t b) const {
    if (single_) return single_in_ == b ? 0 : -1;
    unsigned lo = 0, hi = num_trans_;
    while (hi - lo > 8) {
      unsigned mid = (lo + hi) / 2;
      if (Input(mid) <= b) lo = mid; else hi = mid;
    }
    for (; lo < hi; ++lo) {
      uint8_t in = Input(lo);
      if (in >= b) return in == b ? static_cast<int>(lo) : -1;
    }
    return -1;
  }
  // Index of the last transition whose input is smaller than `b`, or -1.
  int LastBelow(uint8_t b) const {
    int last = -1;
    for (unsigned i = 0; i < num_trans_ && Input(i) < b; ++i) last = static_cast<int>(i);
    return last;
  }

 private:
  Status DecodeOutside();
  Status Invalid() const;

  // Whether `size` bytes ending at `top` lie inside the states area.
  bool Fits(uint64_t top, uint64_t size) const { return size <= top + 1 - kHeaderSize; }

  // An n-byte little-endian integer at offset `at`, which the caller has
  // checked lies inside the state.
  uint64_t Read(uint64_t at, unsigned n) const {
    if constexpr (std::endian::native == std::endian::little) {
      if (at + 8 <= len_ && n > 0) {
        uint64_t v;
        std::memcpy(&v, data_ + at, 8);
        return n >= 8 ? v : v & ((uint64_t{1} << (8 * n)) - 1);
      }
    }
    return ReadPacked(data_ + at, n);
  }

  uint64_t TargetFromDelta(uint64_t delta) const {
    if (delta == 0) return 0;
    return delta > start_ ? kCorruptAddr : start_ - delta;
  }

  Status DecodeSingle(uint8_t header) {
    single_ = true;
    final_ = false;
    final_output_ = 0;
    num_trans_ = 1;
    uint64_t pos = addr_;  // lowest byte consumed so far
    if (uint8_t code = header & kMaxNumTrans; code != 0) {
      single_in_ = CommonInput(code);
    } else {
      if (!Fits(addr_, 2)) [[unlikely]] return Invalid();
      single_in_ = data_[--pos];
    }
    if (header & kTransitionNext) {
      start_ = pos;
      single_out_ = 0;
      single_target_ = start_ - 1;  // decoding that address checks it
      return {};
    }
    if (!Fits(addr_, addr_ - pos + 2)) [[unlikely]] return Invalid();
    const uint8_t sizes = data_[--pos];
    const unsigned t = sizes >> 4, o = sizes & kPackOutMask;
    if (t > 8 || o > 8 || !Fits(addr_, addr_ - pos + 1 + t + o)) [[unlikely]] return Invalid();
    pos -= t;
    const uint64_t delta = Read(pos, t);
    pos -= o;
    single_out_ = o == 0 ? 0 : Read(pos, o);
    start_ = pos;
    single_target_ = TargetFromDelta(delta);
    return {};
  }

  Status DecodeMulti(uint8_t header) {
    single_ = false;
    final_ = (header & kStateFinal) != 0;
    final_output_ = 0;
    uint64_t pos = addr_;
    unsigned n = header & kMaxNumTrans;
    if (n == 0) {
      if (!Fits(addr_, 2)) [[unlikely]] return Invalid();
      n = data_[--pos];
      if (n == 1) n = 256;
    }
    num_trans_ = n;
    if (!Fits(addr_, addr_ - pos + 2)) [[unlikely]] return Invalid();
    const uint8_t sizes = data_[--pos];
    tsize_ = sizes >> 4;
    osize_ = sizes & kPackOutMask;
    const uint64_t final_bytes = final_ ? osize_ : 0;
    const uint64_t body = uint64_t{n} * (1 + tsize_ + osize_) + final_bytes;
    if (tsize_ > 8 || osize_ > 8 || !Fits(addr_, addr_ - pos + 1 + body)) [[unlikely]] return Invalid();
    inputs_top_ = pos - 1;
    deltas_end_ = pos - n;
    outputs_end_ = deltas_end_ - uint64_t{n} * tsize_;
    start_ = outputs_end_ - uint64_t{n} * osize_ - final_bytes;
    if (final_bytes > 0) final_output_ = Read(start_, osize_);
    return {};
  }

  const uint8_t* data_ = nullptr;
  uint64_t len_ = 0;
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
