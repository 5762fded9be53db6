#pragma once
// Reads a term's postings for a merge: every document of the term in order,
// with the bytes of its entries as they stand, to be copied into the merged
// segment's streams. A merge visits every posting exactly once, in order,
// so the postings bitmap's serialization is walked in place (no bitmap is
// built) and the entry streams are read straight through their chunks (no
// chunk is looked up per document).
//
// The postings are either walked one by one, by the iteration protocol of
// util/iterator.h (forward only), or read in runs (NextEntries); not both
// between two Resets.
//
// Borrows the segment bytes, which must outlive the reader and every
// posting it hands out. Reused from term to term without allocating once
// its buffers have grown. Not safe for concurrent use.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "plinth/v15/byte_reader.h"
#include "plinth/v15/chunked_int_decoder.h"
#include "plinth/v15/posting_entries.h"
#include "util/error.h"
#include "util/iterator.h"

namespace nimbo::plinth::v15 {

class RawPostingsReader : public IteratorState {
 public:
  // A document with the bytes of its entries; the views point into the
  // segment bytes (or, for a 1-hit value, into the reader) and stay valid
  // until the next Reset, longer than the protocol asks.
  struct Posting {
    uint32_t number = 0;
    uint64_t frequency = 0;
    uint64_t normBits = 0;
    std::span<const uint8_t> freqBytes;  // the frequency/norm entry
    std::span<const uint8_t> locBytes;   // the location entry, numBytes included; empty without locations
  };

  // Starts over on the term whose dictionary value is `value` (a 1-hit
  // value or the offset of a postings record) in `segment`, a segment of
  // `num_docs` documents, standing nowhere. Fails on a record that does not
  // parse or names a document not below `num_docs`.
  Status Reset(std::span<const uint8_t> segment, uint64_t num_docs, uint64_t value);

  // The term's documents, ascending.
  std::span<const uint32_t> Docs() const { return docs_; }

  // The walk over Docs(). SeekToFirst() only as the first move.
  void SeekToFirst();
  // REQUIRES: Valid().
  void Next();
  // REQUIRES: Valid().
  const Posting& posting() const { return posting_; }

  // The entries of the next `n` documents of Docs(), back to back as they
  // stand in the streams, so that the documents of a run that lands in one
  // chunk of the merged streams are copied in one piece.
  struct Entries {
    std::span<const uint8_t> freqBytes;
    std::span<const uint8_t> locBytes;  // empty when none of them has locations
    uint64_t lastFrequency = 0;         // of the run's last document
    uint64_t lastNormBits = 0;
  };
  // REQUIRES: 0 < n and n documents remain.
  Result<Entries> NextEntries(size_t n);

 private:
  // Reads the next document's frequency entry and steps over its location
  // entry, if any.
  Result<FreqNormEntry> ReadEntry();
  // NextEntries over well-formed streams, decoding no more than the entry
  // heads and lengths; none (and nothing read) when the streams end early
  // or hold an overlong number, for ReadEntry to tell what is wrong.
  std::optional<Entries> ScanEntries(size_t n);

  void Step();

  std::vector<uint32_t> docs_;
  size_t next_ = 0;
  bool one_hit_ = false;
  ByteReader freqs_;  // every chunk of each stream, read straight through
  ByteReader locs_;
  Posting posting_;
  uint8_t one_hit_entry_[20] = {};
};

static_assert(Iterator<RawPostingsReader>);

}  // namespace nimbo::plinth::v15
