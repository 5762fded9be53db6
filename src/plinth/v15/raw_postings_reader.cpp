/*
 * Reads one term's postings for copying into a merged segment. Reset decodes the document list,
 * then either makes up a single entry from a 1-hit value or sets two byte readers over the whole
 * frequency and location streams. Step pairs each document with the exact bytes of its entries,
 * while NextEntries hands over whole runs of them. ScanEntries is a fast path that decodes only
 * entry heads and location lengths; on any trouble it gives up without moving the readers, and
 * NextEntries rereads through ReadEntry to produce the error.
 */
#include "plinth/v15/raw_postings_reader.h"

#include <fmt/core.h>

#include "plinth/v15/encoding.h"
#include "plinth/v15/one_hit.h"
#include "plinth/v15/postings_record.h"
#include "plinth/v15/roaring_io.h"

namespace nimbo::plinth::v15 {

// All per-term state is cleared first, so a Reset that fails part way leaves no documents or
// stream positions from the previous term.
Status RawPostingsReader::Reset(std::span<const uint8_t> segment, uint64_t num_docs, uint64_t value) {
  ClearState();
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
  NIMBO_ASSIGN_OR_RETURN(auto record, ReadPostingsRecord(segment, value));
  // `num_docs` bounds every document number, so a corrupt bitmap cannot name a document the
  // segment lacks.
  NIMBO_RETURN_IF_ERROR(AppendPortableBitmapValues(record.bitmap, num_docs, &docs_));
  NIMBO_ASSIGN_OR_RETURN(auto freqs, ChunkedIntDecoder::AllChunks(segment, record.freqOffset));
  NIMBO_ASSIGN_OR_RETURN(auto locs, ChunkedIntDecoder::AllChunks(segment, record.locOffset));
  freqs_ = ByteReader(freqs);
  locs_ = ByteReader(locs);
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

void RawPostingsReader::SeekToFirst() {
  // After a failed Reset the walk does not start.
  if (!Failed()) Step();
}

void RawPostingsReader::Next() { Step(); }

void RawPostingsReader::Step() {
  // Running off the end of Docs() ends the walk; leftover stream bytes are not checked.
  if (next_ == docs_.size()) return SetValid(false);
  const uint32_t doc = docs_[next_++];
  // A 1-hit term's posting was fully built by Reset, so nothing is read.
  if (one_hit_) return SetValid(true);
  // Positions are taken before reading so the posting's views cover exactly this document's
  // entries, the location length prefix included.
  const size_t freq_start = freqs_.pos();
  const size_t loc_start = locs_.pos();
  auto entry = ReadEntry();
  if (!entry) [[unlikely]] return SetError(std::move(entry).error());
  posting_.number = doc;
  posting_.frequency = entry->freq;
  posting_.normBits = entry->normBits;
  posting_.freqBytes = freqs_.bytes().subspan(freq_start, freqs_.pos() - freq_start);
  posting_.locBytes = locs_.bytes().subspan(loc_start, locs_.pos() - loc_start);
  SetValid(true);
}

namespace {

// Decodes the uvarint at `p`, which must end before `end`, and steps over
// it; false, leaving `p` alone, when it runs past `end` or does not fit 64
// bits.
inline bool NextUvarint(const uint8_t*& p, const uint8_t* end, uint64_t* v) {
  // Fast path for a value held in a single byte.
  if (p < end && *p < 0x80) {
    *v = *p++;
    return true;
  }
  uint64_t x = 0;
  for (size_t i = 0; i < kMaxUvarintLen && p + i < end; ++i) {
    const uint8_t b = p[i];
    // A final permitted byte above 1 is treated as not fitting 64 bits.
    if (i == kMaxUvarintLen - 1 && b > 1) return false;
    x |= uint64_t{b & 0x7Fu} << (7 * i);
    if (b < 0x80) {
      p += i + 1;
      *v = x;
      return true;
    }
  }
  // Reached when the bytes end before a terminating byte, or the maximum length passes without
  // one.
  return false;
}

}  // namespace

// Parses with raw pointers over the unread tails of both streams, so the readers stay put until
// the whole run has parsed.
std::optional<RawPostingsReader::Entries> RawPostingsReader::ScanEntries(size_t n) {
  const std::span<const uint8_t> freq_bytes = freqs_.bytes().subspan(freqs_.pos());
  const std::span<const uint8_t> loc_bytes = locs_.bytes().subspan(locs_.pos());
  const uint8_t* f = freq_bytes.data();
  const uint8_t* const f_end = f + freq_bytes.size();
  const uint8_t* l = loc_bytes.data();
  const uint8_t* const l_end = l + loc_bytes.size();
  Entries run;
  for (size_t k = 0; k < n; ++k) {
    uint64_t head = 0, norm = 0;
    if (!NextUvarint(f, f_end, &head)) return std::nullopt;
    // A head below 2 means frequency 0 and no norm follows. For example, head 5 is frequency 2
    // with locations, followed by a norm.
    if (head >= 2 && !NextUvarint(f, f_end, &norm)) return std::nullopt;
    if ((head & 1) != 0) {
      uint64_t len = 0;
      // The length is checked against the bytes left before skipping, so a corrupt length cannot
      // carry `l` past `l_end`.
      if (!NextUvarint(l, l_end, &len) || len > static_cast<uint64_t>(l_end - l)) return std::nullopt;
      l += len;
    }
    // Only the last entry's frequency and norm survive the loop; `norm` is reset per entry, so a
    // norm-less last entry reports 0.
    run.lastFrequency = head >> 1;
    run.lastNormBits = norm;
  }
  run.freqBytes = freq_bytes.first(static_cast<size_t>(f - freq_bytes.data()));
  run.locBytes = loc_bytes.first(static_cast<size_t>(l - loc_bytes.data()));
  // The readers move only once the run is known good; both skips must fit because the spans were
  // cut from their unread bytes.
  const bool moved = freqs_.Skip(run.freqBytes.size()).has_value() && locs_.Skip(run.locBytes.size()).has_value();
  NIMBO_CHECK(moved);
  return run;
}

Result<RawPostingsReader::Entries> RawPostingsReader::NextEntries(size_t n) {
  // `next_` moves before any reading, so the n documents count as consumed even if reading then
  // fails.
  NIMBO_CHECK(n > 0 && n <= docs_.size() - next_);
  next_ += n;
  // A 1-hit term has one document, so n is 1 and the run is the made-up entry.
  if (one_hit_) return Entries{posting_.freqBytes, {}, posting_.frequency, posting_.normBits};
  if (auto run = ScanEntries(n)) return *run;
  // Something is wrong with the streams: read entry by entry to say what.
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
