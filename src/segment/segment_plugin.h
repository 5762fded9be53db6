#pragma once
// One segment format version: builds segments from analysed documents,
// opens segment files and merges segments into a new file.
//
// Safe for concurrent use.

#include <roaring/roaring.hh>

#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "analysed/document.h"
#include "segment/segment.h"
#include "util/error.h"

namespace nimbo::segment {

struct NewSegment {
  std::shared_ptr<Segment> segment;
  uint64_t bytes = 0;  // size of the segment's buffer
};

struct MergeResult {
  // Per input segment, per local document: its number in the new segment,
  // or kDropped.
  std::vector<std::vector<uint64_t>> newDocNums;
  uint64_t bytesWritten = 0;
};

inline constexpr uint64_t kDropped = ~uint64_t{0};

class SegmentPlugin {
 public:
  virtual ~SegmentPlugin() = default;

  virtual std::string_view Type() const = 0;
  virtual uint32_t Version() const = 0;

  // Builds an in-memory segment from analysed documents; a document's
  // position is its local number. The documents are read, not kept.
  virtual Result<NewSegment> New(std::span<const analysed::Document* const> documents) = 0;
  virtual Result<std::shared_ptr<Segment>> Open(const std::string& path) = 0;
  // An in-memory segment (one that answers UnpersistedSegment) from the
  // bytes of a segment file, as AppendTo writes them; checks them as
  // opening a file does, checksum included. The bytes are copied.
  virtual Result<std::shared_ptr<Segment>> Load(std::span<const uint8_t> bytes) = 0;
  // Writes one new segment file from `segments`, leaving out the documents
  // in each segment's drop bitmap (`drops` is parallel to `segments`; an
  // entry may be null). Gives up with "index closed" when `closing` fires;
  // any failure leaves no file. `stats` may be null.
  virtual Result<MergeResult> Merge(std::span<const std::shared_ptr<Segment>> segments,
                                    std::span<const Roaring* const> drops, const std::string& path,
                                    std::stop_token closing, StatsReporter* stats) = 0;
};

}  // namespace nimbo::segment
