#pragma once
// Merges version-15 segments into one new segment file, leaving out
// dropped documents and renumbering the rest consecutively in input order.

#include <roaring/roaring.hh>

#include <memory>
#include <span>
#include <stop_token>
#include <string>

#include "segment/segment_plugin.h"

namespace nimbo::plinth::v15 {

// Every segment must be one of this format's: another fails with "oops,
// unexpected segment type: <type>" before anything is written. `drops` is
// empty or parallel to `segments` (entries may be null). Fails with "index
// closed" once `closing` fires; on any failure the output file is removed.
// `stats` may be null.
Result<segment::MergeResult> MergeSegments(std::span<const std::shared_ptr<segment::Segment>> segments,
                                           std::span<const Roaring* const> drops, const std::string& path,
                                           std::stop_token closing, segment::StatsReporter* stats);

}  // namespace nimbo::plinth::v15
