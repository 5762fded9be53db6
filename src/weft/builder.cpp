/*
 * Builds an FST incrementally. Insert finds the prefix the new key shares with the previous key,
 * compiles the unfinished states deeper than that prefix, and appends the new suffix; Close
 * compiles what is left and then the root. Each state is looked up in the registry first, so equal
 * states are written once. New states go to the encoder, and last_addr_ follows the address
 * written last.
 */
#include "weft/builder.h"

#include <fmt/core.h>

#include "weft/format.h"
#include "weft/weft_errors.h"

namespace nimbo::weft {

namespace {
constexpr size_t kWriteBufferSize = 4096;
}

Builder::Builder(ByteSink* w, const BuilderOpts& opts)
    : opts_(opts),
      unfinished_(&builder_node_pool_),
      registry_(&builder_node_pool_, opts.RegistryTableSize, opts.RegistryMRUSize),
      encoder_(nullptr) {
  AttachWriter(w);
}

void Builder::AttachWriter(ByteSink* w) {
  auto* buffered = dynamic_cast<BufferedSink*>(w);
  if (buffered != nullptr && buffered->capacity() >= kWriteBufferSize) {
    own_buffer_.reset();
    encoder_.Reset(buffered);
  } else {
    own_buffer_ = std::make_unique<BufferedSink>(w, kWriteBufferSize);
    encoder_.Reset(own_buffer_.get());
  }
}

Result<std::unique_ptr<Builder>> Builder::New(ByteSink* w, const BuilderOpts& opts) {
  // The version is checked before anything is built or written; only version 1 has an encoder.
  if (opts.Encoder != static_cast<int>(kVersionV1)) {
    return Fail(fmt::format("no encoder for version {} registered", opts.Encoder));
  }
  std::unique_ptr<Builder> b(new Builder(w, opts));
  NIMBO_RETURN_IF_ERROR(b->encoder_.StartV1());
  return b;
}

Status Builder::Reset(ByteSink* w) {
  unfinished_.Reset();
  registry_.Reset();
  last_.clear();
  len_ = 0;
  last_addr_ = kNoneAddr;
  closed_ = false;
  AttachWriter(w);
  return encoder_.StartV1();
}

Status Builder::Insert(std::string_view key, uint64_t value) {
  if (closed_) return Fail("Insert after Close without Reset");
  // Equal keys are refused as well: the second value would silently be
  // lost and the key counted twice.
  if (len_ > 0 && key <= std::string_view(last_)) return Fail(ErrOutOfOrder());
  if (key.empty()) {
    unfinished_.SetRootFinal(value);
    len_ = 1;
    return {};
  }
  // `value` is passed by address, so AddSuffix stores whatever the prefix search leaves in it.
  size_t prefix = unfinished_.FindCommonPrefixAndSetOutput(key, &value);
  ++len_;
  NIMBO_RETURN_IF_ERROR(CompileFrom(prefix));
  unfinished_.AddSuffix(key.substr(prefix), value);
  last_.assign(key);
  return {};
}

Status Builder::CompileFrom(size_t level) {
  uint64_t addr = kNoneAddr;
  // Entries deeper than `level` are compiled bottom up. With a one-byte shared prefix the loop
  // stops when two entries remain, and the new top has its pending transition frozen to the last
  // address.
  while (unfinished_.size() > level + 1) {
    // The deepest entry has no pending transition; each one above points at
    // the state just compiled.
    NIMBO_ASSIGN_OR_RETURN(addr, Compile(unfinished_.Pop(), addr));
  }
  if (addr != kNoneAddr) unfinished_.TopLastFreeze(addr);
  return {};
}

Result<uint64_t> Builder::Compile(const BuilderNodeUnfinished& u, uint64_t addr) {
  if (u.IsChain()) {
    const Transition t = u.Last(addr);
    const Registry::Lookup found = registry_.EntryChain(t);
    if (found.addr != kNoneAddr) return found.addr;
    NIMBO_ASSIGN_OR_RETURN(auto chain_addr, encoder_.EncodeChain(t, last_addr_));
    *found.cell_addr = chain_addr;
    last_addr_ = chain_addr;
    return chain_addr;
  }
  // A final state with no transitions and no output needs no bytes, so it maps to kEmptyAddr.
  if (u.node == nullptr && !u.has_last_t && u.final && u.final_output == 0) return kEmptyAddr;
  return Compile(Materialize(u, addr, &builder_node_pool_));
}

Result<uint64_t> Builder::Compile(BuilderNode* node) {
  if (node->final && node->trans.empty() && node->final_output == 0) {
    builder_node_pool_.Put(node);
    return kEmptyAddr;
  }
  const Registry::Lookup found = registry_.Entry(node);
  if (found.addr != kNoneAddr) {
    builder_node_pool_.Put(node);
    return found.addr;
  }
  NIMBO_ASSIGN_OR_RETURN(auto addr, encoder_.EncodeState(*node, last_addr_));
  *found.cell_addr = addr;
  // A node that the registry keeps stays out of the pool; any other node is recycled once it is
  // encoded.
  if (!found.kept) builder_node_pool_.Put(node);
  last_addr_ = addr;
  return addr;
}

Status Builder::Close() {
  if (closed_) return Fail("Close called twice without Reset");
  closed_ = true;
  NIMBO_RETURN_IF_ERROR(CompileFrom(0));
  // After CompileFrom(0) only the root is left, and it has no pending transition, hence kNoneAddr.
  NIMBO_ASSIGN_OR_RETURN(auto root_addr, Compile(unfinished_.Pop(), kNoneAddr));
  return encoder_.FinishV1(len_, root_addr);
}

}  // namespace nimbo::weft
