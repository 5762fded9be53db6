#pragma once
// The per-document entries of a term's two chunked streams, shared by
// building, merging and reading:
//
//   frequency entry: uvarint (freq * 2 + hasLocations), then uvarint
//     normBits unless freq is 0;
//   location entry (only when hasLocations): uvarint numBytes, the length of
//     the records that follow, then per location uvarint field, position,
//     start, end, array-position count and the array positions.
//
// Writing goes through a ChunkedIntCoder; reading works on the bytes of one
// chunk. Neither allocates per posting: readers fill storage the caller
// keeps from document to document.

#include <cstdint>
#include <span>
#include <vector>

#include "plinth/v15/byte_reader.h"
#include "plinth/v15/chunked_int_coder.h"
#include "plinth/v15/encoding.h"
#include "util/error.h"

namespace nimbo::plinth::v15 {

struct FreqNormEntry {
  uint64_t freq = 0;
  bool hasLocations = false;
  uint64_t normBits = 0;
};

// One location to write; the array positions are borrowed for the call.
struct LocationRecord {
  uint64_t field = 0;
  uint64_t pos = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  std::span<const uint64_t> arrayPositions;
};

// One location read back; its array positions are
// positions[arrayBegin, arrayEnd) of the list given to ReadLocationEntry.
struct LocationValue {
  uint64_t field = 0;
  uint64_t pos = 0;
  uint64_t start = 0;
  uint64_t end = 0;
  size_t arrayBegin = 0;
  size_t arrayEnd = 0;
};

void AddFreqNormEntry(ChunkedIntCoder* freqs, uint64_t doc_num, const FreqNormEntry& entry);

// Encodes the location entry of one document into `out` a location at a
// time, so that a build writes the locations it walks without collecting
// them as records first; numBytes goes in front once their length is known.
// Add at least one location, then Finish. `out` is borrowed for the
// writer's life and holds the entry after Finish.
class LocationEntryWriter {
 public:
  explicit LocationEntryWriter(std::vector<uint8_t>* out) : out_(out), start_(out->size()) {
    out_->push_back(0);  // numBytes, which takes one byte in nearly every entry
  }

  void Add(uint64_t field, uint64_t pos, uint64_t start, uint64_t end, std::span<const uint64_t> array_positions) {
    uint8_t buf[5 * kMaxUvarintLen];
    uint8_t* p = buf;
    for (uint64_t v : {field, pos, start, end, static_cast<uint64_t>(array_positions.size())}) {
      p += EncodeUvarint(v, p);
    }
    out_->insert(out_->end(), buf, p);
    for (uint64_t a : array_positions) AppendUvarint(out_, a);
  }
  void Finish();

 private:
  std::vector<uint8_t>* out_;
  size_t start_;
};
// Encodes the location entry of one document: numBytes, then the records.
// REQUIRES: `records` not empty (a document without locations has no entry).
void AppendLocationEntry(std::vector<uint8_t>* out, std::span<const LocationRecord> records);
// Adds a location entry to the stream, encoding it in `scratch` first.
void AddLocationEntry(ChunkedIntCoder* locs, uint64_t doc_num, std::span<const LocationRecord> records,
                      std::vector<uint8_t>* scratch);

// Fails with "error reading frequency: %v" or "error reading norm: %v".
// "error reading <what>: <e>"
Error ExplainRead(const char* what, const Error& e);

// Inline: postings iteration reads one entry per posting.
inline Result<FreqNormEntry> ReadFreqNormEntry(ByteReader* chunk) {
  auto head = chunk->Uvarint();
  if (!head) [[unlikely]] return Fail(ExplainRead("frequency", head.error()));
  FreqNormEntry e;
  e.freq = *head >> 1;
  e.hasLocations = (*head & 1) != 0;
  if (*head >= 2) {
    auto norm = chunk->Uvarint();
    if (!norm) [[unlikely]] return Fail(ExplainRead("norm", norm.error()));
    e.normBits = *norm;
  }
  return e;
}

// Reads one location entry, replacing the contents of both lists. Fails
// with "error reading location numLocsBytes: %v", "error reading location
// field: %v" (and likewise pos, start, end, num array pos) or "error reading
// array position: %v"; a record running past numBytes is an error too.
Status ReadLocationEntry(ByteReader* chunk, std::vector<LocationValue>* locations, std::vector<uint64_t>* positions);

}  // namespace nimbo::plinth::v15
