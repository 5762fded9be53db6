#pragma once
// Builds one field's term dictionary at a time: an FST from each term to
// its dictionary value (a postings offset or a 1-hit value), written to the
// segment as uvarint length then the FST bytes. The FST builder and its
// buffer are kept from field to field and build to build.
//
// After any error the writer is unusable, as a failed build is dropped. Not
// movable: the builder writes into a buffer this object owns. Not safe for
// concurrent use.

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "plinth/v15/count_hash_writer.h"
#include "util/byte_sink.h"
#include "util/error.h"
#include "weft/builder.h"

namespace nimbo::plinth::v15 {

class DictionaryWriter {
 public:
  static Result<std::unique_ptr<DictionaryWriter>> New();

  DictionaryWriter(const DictionaryWriter&) = delete;
  DictionaryWriter& operator=(const DictionaryWriter&) = delete;

  // Terms must ascend strictly in byte order.
  Status Insert(std::string_view term, uint64_t value);

  // Finishes the FST of the current field and writes it; returns its
  // location (the writer's count before it), and starts an empty FST for
  // the next field.
  Result<uint64_t> Finish(CountHashWriter* w);

 private:
  DictionaryWriter() : sink_(&buf_) {}

  std::vector<uint8_t> buf_;
  VectorSink sink_;
  std::unique_ptr<weft::Builder> builder_;
};

// The FST bytes of the dictionary at `location` in `data`, checked to lie
// inside it. A view into `data`.
Result<std::span<const uint8_t>> DictionaryFst(std::span<const uint8_t> data, uint64_t location);

}  // namespace nimbo::plinth::v15
