/*
 * Encodes and decodes the per-document frequency and location entries of a term's two streams.
 * Frequency entries go straight into a ChunkedIntCoder. Location entries are first built in a byte
 * vector by LocationEntryWriter, which reserves one byte for the length prefix and widens it in
 * Finish, and are then handed to the coder whole. ReadLocationEntry decodes one entry into
 * caller-owned vectors and flattens the array positions of all its locations into a single list.
 */
#include "plinth/v15/posting_entries.h"

#include <fmt/core.h>

#include <algorithm>

#include "plinth/v15/encoding.h"

namespace nimbo::plinth::v15 {

Error ExplainRead(const char* what, const Error& e) {
  return Error(fmt::format("error reading {}: {}", what, e.message()));
}

namespace {

Result<uint64_t> ReadOrExplain(ByteReader* r, const char* what) {
  auto v = r->Uvarint();
  if (!v) return Fail(ExplainRead(what, v.error()));
  return v;
}

}  // namespace

void AddFreqNormEntry(ChunkedIntCoder* freqs, uint64_t doc_num, const FreqNormEntry& entry) {
  // The low bit flags locations: freq 3 with locations gives head 7, which ReadFreqNormEntry
  // splits back into freq 3 and hasLocations.
  const uint64_t head = entry.freq * 2 + (entry.hasLocations ? 1 : 0);
  // With freq 0 the head is 0 or 1, below 2, so the reader expects no normBits and none is
  // written.
  if (entry.freq == 0) {
    freqs->Add(doc_num, {head});
  } else {
    freqs->Add(doc_num, {head, entry.normBits});
  }
}

void LocationEntryWriter::Finish() {
  // This is the length of the records alone, excluding the placeholder byte at start_.
  const uint64_t num_bytes = out_->size() - start_ - 1;
  uint8_t buf[kMaxUvarintLen];
  const size_t len = EncodeUvarint(num_bytes, buf);
  // For example, 200 record bytes need a two-byte uvarint, so one zero byte is inserted after the
  // placeholder, which shifts the records right; then both prefix bytes are overwritten.
  if (len > 1) out_->insert(out_->begin() + static_cast<ptrdiff_t>(start_) + 1, len - 1, 0);
  std::copy(buf, buf + len, out_->begin() + static_cast<ptrdiff_t>(start_));
}

void AppendLocationEntry(std::vector<uint8_t>* out, std::span<const LocationRecord> records) {
  NIMBO_CHECK(!records.empty());
  LocationEntryWriter entry(out);
  for (const LocationRecord& l : records) entry.Add(l.field, l.pos, l.start, l.end, l.arrayPositions);
  entry.Finish();
}

void AddLocationEntry(ChunkedIntCoder* locs, uint64_t doc_num, std::span<const LocationRecord> records,
                      std::vector<uint8_t>* scratch) {
  // scratch is cleared on each call, so only its capacity carries over from one document to the
  // next.
  scratch->clear();
  AppendLocationEntry(scratch, records);
  locs->AddBytes(doc_num, *scratch);
}


Status ReadLocationEntry(ByteReader* chunk, std::vector<LocationValue>* locations, std::vector<uint64_t>* positions) {
  locations->clear();
  positions->clear();
  NIMBO_ASSIGN_OR_RETURN(auto num_bytes, ReadOrExplain(chunk, "location numLocsBytes"));
  auto body = chunk->Bytes(num_bytes);
  if (!body) return Fail(fmt::format("error reading location numLocsBytes: {}", body.error().message()));
  // Records are read from exactly numBytes bytes, so a corrupt record
  // cannot run into the next document's entry.
  ByteReader r(*body);
  while (!r.AtEnd()) {
    LocationValue l;
    uint64_t* fields[] = {&l.field, &l.pos, &l.start, &l.end};
    static constexpr const char* kNames[] = {"location field", "location pos", "location start", "location end"};
    for (int i = 0; i < 4; ++i) {
      auto v = r.Uvarint();
      if (!v) [[unlikely]] return Fail(ExplainRead(kNames[i], v.error()));
      *fields[i] = *v;
    }
    auto count = r.Uvarint();
    if (!count) [[unlikely]] return Fail(ExplainRead("location num array pos", count.error()));
    // Each array position takes at least one byte, so a count above the remaining bytes cannot be
    // valid; rejecting it here bounds the loop before any push_back.
    if (*count > r.remaining()) [[unlikely]] {
      return Fail(fmt::format("error reading array position: {} positions in {} bytes", *count, r.remaining()));
    }
    // The array positions of all locations go into one list, and arrayBegin and arrayEnd record
    // this location's slice of it.
    l.arrayBegin = positions->size();
    for (uint64_t i = 0; i < *count; ++i) {
      auto p = r.Uvarint();
      if (!p) [[unlikely]] return Fail(ExplainRead("array position", p.error()));
      positions->push_back(*p);
    }
    l.arrayEnd = positions->size();
    locations->push_back(l);
  }
  return {};
}

}  // namespace nimbo::plinth::v15
