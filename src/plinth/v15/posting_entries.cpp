#include "plinth/v15/posting_entries.h"

#include <fmt/core.h>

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
  const uint64_t head = entry.freq * 2 + (entry.hasLocations ? 1 : 0);
  if (entry.freq == 0) {
    freqs->Add(doc_num, {head});
  } else {
    freqs->Add(doc_num, {head, entry.normBits});
  }
}

void AppendLocationEntry(std::vector<uint8_t>* out, std::span<const LocationRecord> records) {
  NIMBO_CHECK(!records.empty());
  uint64_t num_bytes = 0;
  for (const LocationRecord& l : records) {
    num_bytes += UvarintLen(l.field) + UvarintLen(l.pos) + UvarintLen(l.start) + UvarintLen(l.end) +
                 UvarintLen(l.arrayPositions.size());
    for (uint64_t p : l.arrayPositions) num_bytes += UvarintLen(p);
  }
  // Sized once and then written with plain stores: a build writes an entry
  // for nearly every posting, and growing the vector byte by byte cost more
  // than the encoding.
  const size_t at = out->size();
  out->resize(at + UvarintLen(num_bytes) + num_bytes);
  uint8_t* p = out->data() + at;
  p += EncodeUvarint(num_bytes, p);
  for (const LocationRecord& l : records) {
    for (uint64_t v : {l.field, l.pos, l.start, l.end, static_cast<uint64_t>(l.arrayPositions.size())}) {
      p += EncodeUvarint(v, p);
    }
    for (uint64_t a : l.arrayPositions) p += EncodeUvarint(a, p);
  }
  NIMBO_CHECK(p == out->data() + out->size());
}

void AddLocationEntry(ChunkedIntCoder* locs, uint64_t doc_num, std::span<const LocationRecord> records,
                      std::vector<uint8_t>* scratch) {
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
    if (*count > r.remaining()) [[unlikely]] {
      return Fail(fmt::format("error reading array position: {} positions in {} bytes", *count, r.remaining()));
    }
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
