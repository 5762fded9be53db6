#include "weft/encoder.h"

#include <bit>
#include <cstring>

#include "weft/format.h"

namespace nimbo::weft {

namespace {

Status WriteFixed(BufferedSink* w, uint64_t a, uint64_t b) {
  uint8_t buf[16];
  WritePacked(buf, a, 8);
  WritePacked(buf + 8, b, 8);
  return w->Append(buf);
}

// Writes v as n little-endian bytes at p; returns the byte past them.
// Stores all eight bytes at once: the bytes beyond n are overwritten by
// what follows or left out of the state, and the buffer has room for them.
uint8_t* AppendPacked(uint8_t* p, uint64_t v, unsigned n) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, sizeof v);
  } else {
    WritePacked(p, v, n);
  }
  return p + n;
}

}  // namespace

Status Encoder::StartV1() {
  NIMBO_RETURN_IF_ERROR(WriteFixed(w_, kVersionV1, kTypeMap));
  offset_ = kHeaderSize;
  return {};
}

Status Encoder::FinishV1(uint64_t count, uint64_t root_addr) {
  NIMBO_RETURN_IF_ERROR(WriteFixed(w_, count, root_addr));
  offset_ += kFooterSizeV1;
  return w_->Flush();
}

Result<uint64_t> Encoder::EncodeState(const BuilderNode& node, uint64_t last_addr) {
  return Emit(node.trans.size() == 1 && !node.final ? EncodeOneTransition(node.trans[0], last_addr)
                                                    : EncodeMultiTransition(node));
}

Result<uint64_t> Encoder::EncodeChain(const Transition& t, uint64_t last_addr) {
  return Emit(EncodeOneTransition(t, last_addr));
}

Result<uint64_t> Encoder::Emit(const uint8_t* end) {
  const auto size = static_cast<size_t>(end - scratch_.data());
  NIMBO_RETURN_IF_ERROR(w_->Append({scratch_.data(), size}));
  offset_ += size;
  return offset_ - 1;
}

uint8_t* Encoder::EncodeOneTransition(const Transition& t, uint64_t last_addr) {
  uint8_t* p = scratch_.data();
  uint8_t header = kOneTransition;
  if (t.out == 0 && t.addr == last_addr) {
    header |= kTransitionNext;
  } else {
    uint64_t delta = Delta(t.addr);
    uint8_t tsize = PackedSize(delta);
    uint8_t osize = t.out == 0 ? 0 : PackedSize(t.out);
    if (osize > 0) p = AppendPacked(p, t.out, osize);
    p = AppendPacked(p, delta, tsize);
    *p++ = static_cast<uint8_t>(tsize << 4 | osize);
  }
  uint8_t code = kCommonCode[t.in];
  if (code == 0) *p++ = t.in;
  *p++ = header | code;
  return p;
}

uint8_t* Encoder::EncodeMultiTransition(const BuilderNode& node) {
  uint8_t* p = scratch_.data();
  const size_t n = node.trans.size();
  uint8_t tsize = 0;
  bool any_out = node.final_output != 0;
  for (const Transition& t : node.trans) {
    tsize = std::max(tsize, PackedSize(Delta(t.addr)));
    any_out |= t.out != 0;
  }
  uint8_t osize = 0;
  if (any_out) {
    osize = PackedSize(node.final_output);
    for (const Transition& t : node.trans) osize = std::max(osize, PackedSize(t.out));
  }
  // Lowest bytes first: final output, outputs, deltas, inputs (each list
  // with the last transition lowest), then pack sizes, count and header.
  if (node.final && osize > 0) p = AppendPacked(p, node.final_output, osize);
  if (osize > 0) {
    for (size_t i = n; i-- > 0;) p = AppendPacked(p, node.trans[i].out, osize);
  }
  for (size_t i = n; i-- > 0;) p = AppendPacked(p, Delta(node.trans[i].addr), tsize);
  for (size_t i = n; i-- > 0;) *p++ = node.trans[i].in;
  *p++ = static_cast<uint8_t>(tsize << 4 | osize);
  uint8_t header = node.final ? kStateFinal : 0;
  if (n >= 1 && n <= kMaxNumTrans) {
    header |= static_cast<uint8_t>(n);
  } else {
    *p++ = n == 256 ? 1 : static_cast<uint8_t>(n);
  }
  *p++ = header;
  return p;
}

}  // namespace nimbo::weft
