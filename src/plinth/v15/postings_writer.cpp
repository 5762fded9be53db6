#include "plinth/v15/postings_writer.h"

namespace nimbo::plinth::v15 {

Result<uint64_t> PostingsWriter::Write(const Roaring& postings, ChunkedIntCoder* freqs, ChunkedIntCoder* locs,
                                       const std::optional<OneHit>& one_hit, CountHashWriter* w) {
  const uint64_t docs = postings.cardinality();
  if (docs == 0) return 0;
  if (one_hit && docs == 1 && postings.minimum() == one_hit->docNum) {
    if (auto value = EncodeOneHit(one_hit->docNum, one_hit->normBits)) return *value;
  }
  auto freq_at = freqs->WriteAt(w);
  if (!freq_at) return Fail(std::move(freq_at).error());
  auto loc_at = locs->WriteAt(w);
  if (!loc_at) return Fail(std::move(loc_at).error());

  bitmap_buf_.resize(postings.getSizeInBytes(/*portable=*/true));
  const size_t bitmap_len = postings.write(bitmap_buf_.data(), /*portable=*/true);

  const uint64_t postings_offset = w->Count();
  NIMBO_RETURN_IF_ERROR(w->WriteUvarint(freq_at->first));
  NIMBO_RETURN_IF_ERROR(w->WriteUvarint(loc_at->first));
  NIMBO_RETURN_IF_ERROR(w->WriteUvarint(bitmap_len));
  NIMBO_RETURN_IF_ERROR(w->WriteAll({reinterpret_cast<const uint8_t*>(bitmap_buf_.data()), bitmap_len}));
  return postings_offset;
}

}  // namespace nimbo::plinth::v15
