#pragma once
// Writes the version-1 byte format: header, one state at a time, footer.
// Keeps the running offset, which is what state addresses are made of.

#include <array>
#include <cstdint>

#include "util/byte_sink.h"
#include "util/error.h"
#include "weft/builder_node.h"

namespace nimbo::weft {

class Encoder {
 public:
  // `w` is borrowed and must outlive the encoder (or the next Reset).
  explicit Encoder(BufferedSink* w) : w_(w) {}

  void Reset(BufferedSink* w) {
    w_ = w;
    offset_ = 0;
  }

  Status StartV1();
  // Writes `node` and returns its address. `last_addr` is the address of the
  // state written just before, which a chain state can point at for free.
  Result<uint64_t> EncodeState(const BuilderNode& node, uint64_t last_addr);
  // Writes the chain state (not final) whose only transition is `t`.
  Result<uint64_t> EncodeChain(const Transition& t, uint64_t last_addr);
  Status FinishV1(uint64_t count, uint64_t root_addr);

 private:
  // Each writes the state at scratch_ and returns the byte past its end.
  uint8_t* EncodeOneTransition(const Transition& t, uint64_t last_addr);
  uint8_t* EncodeMultiTransition(const BuilderNode& node);
  uint64_t Delta(uint64_t target) const { return target == 0 ? 0 : offset_ - target; }
  // Appends the state ending before `end` and returns its address.
  Result<uint64_t> Emit(const uint8_t* end);

  // The largest state: a final output, then an output, a delta and an
  // input for each of 256 transitions, then pack sizes, count and header.
  static constexpr size_t kMaxStateSize = 8 + 256 * (8 + 8 + 1) + 3;

  BufferedSink* w_;
  uint64_t offset_ = 0;
  // One state, lowest byte first; integers are stored eight bytes at a time,
  // so the last may run up to seven bytes past the state.
  std::array<uint8_t, kMaxStateSize + 7> scratch_;
};

}  // namespace nimbo::weft
