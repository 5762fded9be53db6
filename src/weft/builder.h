#pragma once
// Streams an FST out of keys inserted in ascending byte order. Memory stays
// bounded by the longest key plus the registry of recently compiled states,
// whatever the number of keys: states are written as soon as no later key
// can change them.
//
// A Builder is used by one thread. The writer is borrowed and must outlive
// the builder or its next Reset. After any error the builder is unusable
// until Reset.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "util/byte_sink.h"
#include "util/error.h"
#include "weft/builder_node.h"
#include "weft/encoder.h"
#include "weft/registry.h"
#include "weft/unfinished_nodes.h"

namespace nimbo::weft {

struct BuilderOpts {
  int Encoder = 1;  // format version
  size_t RegistryTableSize = 10000;
  size_t RegistryMRUSize = 2;
};

class Builder {
 public:
  // Writes the header at once. Small writes are collected in a 4096-byte
  // buffer unless `w` already is a BufferedSink at least that large.
  static Result<std::unique_ptr<Builder>> New(ByteSink* w, const BuilderOpts& opts = {});

  // Keys must ascend strictly (unsigned byte order); a key not above the
  // previous one fails with ErrOutOfOrder and changes nothing. The empty key
  // can only come first. Fails after Close until Reset.
  Status Insert(std::string_view key, uint64_t value);

  // Writes the remaining states and the footer, then flushes. Fails when
  // called again before Reset.
  Status Close();

  // Starts a new FST on `w`, keeping the registry's and pools' memory.
  Status Reset(ByteSink* w);

 private:
  Builder(ByteSink* w, const BuilderOpts& opts);
  void AttachWriter(ByteSink* w);
  Status CompileFrom(size_t level);
  // Compiles a popped entry whose pending transition, if any, leads to `addr`.
  Result<uint64_t> Compile(const BuilderNodeUnfinished& u, uint64_t addr);
  Result<uint64_t> Compile(BuilderNode* node);

  BuilderOpts opts_;
  BuilderNodePool builder_node_pool_;
  UnfinishedNodes unfinished_;
  Registry registry_;
  std::string last_;
  uint64_t len_ = 0;
  uint64_t last_addr_ = 1;
  bool closed_ = false;
  std::unique_ptr<BufferedSink> own_buffer_;
  Encoder encoder_;
};

}  // namespace nimbo::weft
