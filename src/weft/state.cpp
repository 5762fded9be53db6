#include "weft/state.h"

#include "weft/errors.h"
#include "weft/format.h"

namespace nimbo::weft {

Status State::Decode(std::span<const uint8_t> states, uint64_t addr) {
  data_ = states.data();
  addr_ = addr;
  final_output_ = 0;
  single_ = false;
  tsize_ = osize_ = 0;
  if (addr == kEmptyAddr || addr == kNoneAddr) {
    final_ = addr == kEmptyAddr;
    num_trans_ = 0;
    start_ = addr;
    return {};
  }
  const uint64_t len = states.size();
  if (addr < kHeaderSize || addr >= len) return Fail(ErrInvalidAddress(addr, len));
  // `avail` counts the bytes of the states area at or below a position, so
  // every field is checked against it before it is read.
  auto fits = [&](uint64_t top, uint64_t size) { return size <= top + 1 - kHeaderSize; };
  const uint8_t header = data_[addr];
  uint64_t pos = addr;  // highest byte not yet consumed is pos - 1
  if (header & kOneTransition) {
    single_ = true;
    final_ = false;
    num_trans_ = 1;
    uint8_t code = header & kMaxNumTrans;
    if (code != 0) {
      single_in_ = CommonInput(code);
    } else {
      if (!fits(addr, 2)) return Fail(ErrInvalidAddress(addr, len));
      single_in_ = data_[--pos];
    }
    if (header & kTransitionNext) {
      start_ = pos;
      single_out_ = 0;
      single_target_ = start_ - 1;  // decoding that address checks it
      return {};
    }
    if (!fits(addr, addr - pos + 2)) return Fail(ErrInvalidAddress(addr, len));
    const uint8_t sizes = data_[--pos];
    unsigned t = sizes >> 4, o = sizes & kPackOutMask;
    if (t > 8 || o > 8 || !fits(addr, addr - pos + 1 + t + o)) return Fail(ErrInvalidAddress(addr, len));
    pos -= t;
    uint64_t delta = ReadPacked(data_ + pos, t);
    pos -= o;
    single_out_ = ReadPacked(data_ + pos, o);
    start_ = pos;
    single_target_ = TargetFromDelta(delta);
    return {};
  }

  final_ = (header & kStateFinal) != 0;
  unsigned n = header & kMaxNumTrans;
  if (n == 0) {
    if (!fits(addr, 2)) return Fail(ErrInvalidAddress(addr, len));
    n = data_[--pos];
    if (n == 1) n = 256;
  }
  num_trans_ = n;
  if (!fits(addr, addr - pos + 2)) return Fail(ErrInvalidAddress(addr, len));
  const uint8_t sizes = data_[--pos];
  tsize_ = sizes >> 4;
  osize_ = sizes & kPackOutMask;
  const uint64_t final_bytes = final_ ? osize_ : 0;
  const uint64_t body = uint64_t{n} * (1 + tsize_ + osize_) + final_bytes;
  if (tsize_ > 8 || osize_ > 8 || !fits(addr, addr - pos + 1 + body)) return Fail(ErrInvalidAddress(addr, len));
  inputs_top_ = pos - 1;
  deltas_end_ = pos - n;
  outputs_end_ = deltas_end_ - uint64_t{n} * tsize_;
  start_ = outputs_end_ - uint64_t{n} * osize_ - final_bytes;
  if (final_ && osize_ > 0) final_output_ = ReadPacked(data_ + start_, osize_);
  return {};
}

uint64_t State::Output(unsigned i) const {
  if (single_) return single_out_;
  if (osize_ == 0) return 0;
  return ReadPacked(data_ + outputs_end_ - uint64_t{i + 1} * osize_, osize_);
}

uint64_t State::Target(unsigned i) const {
  if (single_) return single_target_;
  return TargetFromDelta(ReadPacked(data_ + deltas_end_ - uint64_t{i + 1} * tsize_, tsize_));
}

int State::Find(uint8_t b) const {
  if (single_) return single_in_ == b ? 0 : -1;
  // Inputs ascend with the transition index, which runs downwards in memory.
  const uint8_t* top = data_ + inputs_top_;
  for (unsigned i = 0; i < num_trans_; ++i) {
    uint8_t in = top[-static_cast<ptrdiff_t>(i)];
    if (in == b) return static_cast<int>(i);
    if (in > b) return -1;
  }
  return -1;
}

int State::LastBelow(uint8_t b) const {
  int last = -1;
  for (unsigned i = 0; i < num_trans_ && Input(i) < b; ++i) last = static_cast<int>(i);
  return last;
}

}  // namespace nimbo::weft
