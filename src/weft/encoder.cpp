#include "weft/encoder.h"

#include <fmt/core.h>

#include "weft/format.h"

namespace nimbo::weft {

namespace {

Status WriteFixed(ByteSink* w, uint64_t a, uint64_t b, const char* what) {
  uint8_t buf[16];
  WritePacked(buf, a, 8);
  WritePacked(buf + 8, b, 8);
  NIMBO_ASSIGN_OR_RETURN(auto n, w->Write(buf));
  if (n != sizeof buf) return Fail(fmt::format("short write of {} {}/{}", what, n, sizeof buf));
  return {};
}

void AppendPacked(std::vector<uint8_t>& out, uint64_t v, unsigned n) {
  size_t at = out.size();
  out.resize(at + n);
  WritePacked(out.data() + at, v, n);
}

}  // namespace

Status Encoder::StartV1() {
  NIMBO_RETURN_IF_ERROR(WriteFixed(w_, kVersionV1, kTypeMap, "header"));
  offset_ = kHeaderSize;
  return {};
}

Status Encoder::FinishV1(uint64_t count, uint64_t root_addr) {
  NIMBO_RETURN_IF_ERROR(WriteFixed(w_, count, root_addr, "footer"));
  offset_ += kFooterSizeV1;
  return w_->Flush();
}

Result<uint64_t> Encoder::EncodeState(const BuilderNode& node, uint64_t last_addr) {
  scratch_.clear();
  if (node.trans.size() == 1 && !node.final) {
    EncodeOneTransition(node, last_addr);
  } else {
    EncodeMultiTransition(node);
  }
  NIMBO_ASSIGN_OR_RETURN(auto n, w_->Write(scratch_));
  if (n != scratch_.size()) return Fail(fmt::format("short write {}/{}", n, scratch_.size()));
  offset_ += scratch_.size();
  return offset_ - 1;
}

void Encoder::EncodeOneTransition(const BuilderNode& node, uint64_t last_addr) {
  const Transition& t = node.trans[0];
  uint8_t header = kOneTransition;
  if (t.out == 0 && t.addr == last_addr) {
    header |= kTransitionNext;
  } else {
    uint64_t delta = Delta(t.addr);
    uint8_t tsize = PackedSize(delta);
    uint8_t osize = t.out == 0 ? 0 : PackedSize(t.out);
    if (osize > 0) AppendPacked(scratch_, t.out, osize);
    AppendPacked(scratch_, delta, tsize);
    scratch_.push_back(static_cast<uint8_t>(tsize << 4 | osize));
  }
  uint8_t code = kCommonCode[t.in];
  if (code == 0) scratch_.push_back(t.in);
  scratch_.push_back(header | code);
}

void Encoder::EncodeMultiTransition(const BuilderNode& node) {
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
  if (node.final && osize > 0) AppendPacked(scratch_, node.final_output, osize);
  if (osize > 0) {
    for (size_t i = n; i-- > 0;) AppendPacked(scratch_, node.trans[i].out, osize);
  }
  for (size_t i = n; i-- > 0;) AppendPacked(scratch_, Delta(node.trans[i].addr), tsize);
  for (size_t i = n; i-- > 0;) scratch_.push_back(node.trans[i].in);
  scratch_.push_back(static_cast<uint8_t>(tsize << 4 | osize));
  uint8_t header = node.final ? kStateFinal : 0;
  if (n >= 1 && n <= kMaxNumTrans) {
    header |= static_cast<uint8_t>(n);
  } else {
    scratch_.push_back(n == 256 ? 1 : static_cast<uint8_t>(n));
  }
  scratch_.push_back(header);
}

}  // namespace nimbo::weft
