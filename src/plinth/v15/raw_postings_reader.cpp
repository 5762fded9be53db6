#include "plinth/v15/raw_postings_reader.h"

#include <fmt/core.h>

#include "plinth/v15/encoding.h"
#include "plinth/v15/one_hit.h"
#include "plinth/v15/postings_record.h"
#include "plinth/v15/roaring_io.h"

namespace nimbo::plinth::v15 {

Status RawPostingsReader::Reset(std::span<const uint8_t> segment, uint64_t num_docs, uint64_t value) {
  docs_.clear();
  next_ = 0;
  freqs_ = ByteReader();
  locs_ = ByteReader();
  one_hit_ = IsOneHit(value);
  if (one_hit_) {
    const OneHit hit = DecodeOneHit(value);
    if (hit.docNum >= num_docs) {
      return Fail(fmt::format("1-hit document {} not below the segment's {}", hit.docNum, num_docs));
    }
    docs_.push_back(static_cast<uint32_t>(hit.docNum));
    // A 1-hit value has no entry bytes of its own: make up the entry it
    // stands for (frequency 1, no locations).
    size_t len = EncodeUvarint(2, one_hit_entry_);
    len += EncodeUvarint(hit.normBits, one_hit_entry_ + len);
    posting_ = {static_cast<uint32_t>(hit.docNum), 1, hit.normBits, std::span<const uint8_t>(one_hit_entry_, len), {}};
    return {};
  }
  auto record = ReadPostingsRecord(segment, value);
  if (!record) return Fail(std::move(record).error());
  NIMBO_RETURN_IF_ERROR(AppendPortableBitmapValues(record->bitmap, num_docs, &docs_));
  auto freqs = ChunkedIntDecoder::AllChunks(segment, record->freqOffset);
  if (!freqs) return Fail(std::move(freqs).error());
  auto locs = ChunkedIntDecoder::AllChunks(segment, record->locOffset);
  if (!locs) return Fail(std::move(locs).error());
  freqs_ = ByteReader(*freqs);
  locs_ = ByteReader(*locs);
  return {};
}

Result<FreqNormEntry> RawPostingsReader::ReadEntry() {
  auto entry = ReadFreqNormEntry(&freqs_);
  if (!entry) [[unlikely]] return Fail(std::move(entry).error());
  if (entry->hasLocations) {
    auto num_bytes = locs_.Uvarint();
    if (!num_bytes) return Fail(ExplainRead("location numLocsBytes", num_bytes.error()));
    if (auto s = locs_.Skip(*num_bytes); !s) return Fail(ExplainRead("location numLocsBytes", s.error()));
  }
  return entry;
}

Result<const RawPostingsReader::Posting*> RawPostingsReader::Next() {
  if (next_ == docs_.size()) return nullptr;
  const uint32_t doc = docs_[next_++];
  if (one_hit_) return &posting_;
  const size_t freq_start = freqs_.pos();
  const size_t loc_start = locs_.pos();
  auto entry = ReadEntry();
  if (!entry) [[unlikely]] return Fail(std::move(entry).error());
  posting_.number = doc;
  posting_.frequency = entry->freq;
  posting_.normBits = entry->normBits;
  posting_.freqBytes = freqs_.bytes().subspan(freq_start, freqs_.pos() - freq_start);
  posting_.locBytes = locs_.bytes().subspan(loc_start, locs_.pos() - loc_start);
  return &posting_;
}

Result<RawPostingsReader::Entries> RawPostingsReader::NextEntries(size_t n) {
  NIMBO_CHECK(n > 0 && n <= docs_.size() - next_);
  next_ += n;
  if (one_hit_) return Entries{posting_.freqBytes, {}, posting_.frequency, posting_.normBits};
  const size_t freq_start = freqs_.pos();
  const size_t loc_start = locs_.pos();
  Entries run;
  for (size_t k = 0; k < n; ++k) {
    auto entry = ReadEntry();
    if (!entry) [[unlikely]] return Fail(std::move(entry).error());
    run.lastFrequency = entry->freq;
    run.lastNormBits = entry->normBits;
  }
  run.freqBytes = freqs_.bytes().subspan(freq_start, freqs_.pos() - freq_start);
  run.locBytes = locs_.bytes().subspan(loc_start, locs_.pos() - loc_start);
  return run;
}

}  // namespace nimbo::plinth::v15
