/*
 * Serializes one term's postings into a buffer reused across terms. Each part's offset is worked
 * out from the writer's running count, and everything is written in one call.
 */
#include "plinth/v15/postings_writer.h"

#include "plinth/v15/encoding.h"
#include "plinth/v15/roaring_io.h"

namespace nimbo::plinth::v15 {

Result<uint64_t> PostingsWriter::Write(std::span<const uint32_t> docs, const ChunkedIntCoder& freqs,
                                       const ChunkedIntCoder& locs, const std::optional<OneHit>& one_hit,
                                       CountHashWriter* w) {
  if (docs.empty()) return 0;
  if (one_hit && docs.size() == 1 && docs.front() == one_hit->docNum) {
    // When EncodeOneHit yields no value, the term falls through and gets a full record.
    if (auto value = EncodeOneHit(one_hit->docNum, one_hit->normBits)) return *value;
  }
  // Offsets are the writer's count where each part will land.
  const uint64_t base = w->Count();
  buf_.clear();
  // An empty coder contributes no bytes and offset 0. With base 1000 and a 40-byte frequency
  // stream, the location stream lands at 1040 and the record after it.
  const uint64_t freq_offset = freqs.Empty() ? 0 : base + buf_.size();
  if (!freqs.Empty()) freqs.AppendStream(&buf_);
  const uint64_t loc_offset = locs.Empty() ? 0 : base + buf_.size();
  if (!locs.Empty()) locs.AppendStream(&buf_);
  const uint64_t postings_offset = base + buf_.size();

  AppendUvarint(&buf_, freq_offset);
  AppendUvarint(&buf_, loc_offset);
  AppendUvarint(&buf_, PortableBitmapSize(docs));
  AppendPortableBitmap(docs, &buf_);
  NIMBO_RETURN_IF_ERROR(w->WriteAll(buf_));
  return postings_offset;
}

}  // namespace nimbo::plinth::v15
