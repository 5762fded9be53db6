#pragma once
// Writes the version-1 byte format: header, one state at a time, footer.
// Keeps the running offset, which is what state addresses are made of.

#include <cstdint>
#include <vector>

#include "util/byte_sink.h"
#include "util/error.h"
#include "weft/builder_node.h"

namespace nimbo::weft {

class Encoder {
 public:
  // `w` is borrowed and must outlive the encoder (or the next Reset).
  explicit Encoder(ByteSink* w) : w_(w) {}

  void Reset(ByteSink* w) {
    w_ = w;
    offset_ = 0;
  }

  Status StartV1();
  // Writes `node` and returns its address. `last_addr` is the address of the
  // state written just before, which a chain state can point at for free.
  Result<uint64_t> EncodeState(const BuilderNode& node, uint64_t last_addr);
  Status FinishV1(uint64_t count, uint64_t root_addr);

 private:
  void EncodeOneTransition(const BuilderNode& node, uint64_t last_addr);
  void EncodeMultiTransition(const BuilderNode& node);
  uint64_t Delta(uint64_t target) const { return target == 0 ? 0 : offset_ - target; }

  ByteSink* w_;
  uint64_t offset_ = 0;
  std::vector<uint8_t> scratch_;  // one state, lowest byte first
};

}  // namespace nimbo::weft
