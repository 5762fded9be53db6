/*
 * Implements the version-15 plugin by handing each entry point to the matching segment class. New
 * builds a segment from documents with a builder taken from a pool. Open and Load wrap file and
 * in-memory segments as shared segments, and Merge forwards to MergeSegments. The pool is guarded
 * by pool_m_, and the lock is held only while taking or returning a builder, not during a build.
 */
#include "plinth/v15/plugin.h"

#include <utility>

#include "plinth/v15/chunk_mode.h"
#include "plinth/v15/file_segment.h"
#include "plinth/v15/memory_segment.h"
#include "plinth/v15/merger.h"
#include "plinth/v15/segment_builder.h"

namespace nimbo::plinth::v15 {

PlinthPlugin::PlinthPlugin() = default;
PlinthPlugin::~PlinthPlugin() = default;

Result<segment::NewSegment> PlinthPlugin::New(std::span<const analysed::Document* const> documents) {
  std::unique_ptr<SegmentBuilder> builder;
  {
    std::lock_guard lock(pool_m_);
    if (!pool_.empty()) {
      builder = std::move(pool_.back());
      pool_.pop_back();
    }
  }
  // The pool was empty, so a fresh builder is created; if creation fails, the error is returned
  // and the pool is left as it was.
  if (!builder) {
    NIMBO_ASSIGN_OR_RETURN(auto created, SegmentBuilder::Create());
    builder = std::move(created);
  }
  auto built = builder->Build(documents, kDefaultChunkMode);
  // A builder that failed part-way holds half-built state: drop it.
  if (!built) return Fail(std::move(built).error());
  {
    std::lock_guard lock(pool_m_);
    // Only a builder whose Build succeeded goes back to the pool, so each concurrent build that
    // found the pool empty adds one builder.
    pool_.push_back(std::move(builder));
  }
  // The reported size is the byte length of the built segment's memory.
  const uint64_t bytes = (*built)->mem().size();
  return segment::NewSegment{std::move(*built), bytes};
}

Result<std::shared_ptr<segment::Segment>> PlinthPlugin::Open(const std::string& path) {
  NIMBO_ASSIGN_OR_RETURN(auto seg, FileSegment::Open(path));
  return std::shared_ptr<segment::Segment>(std::move(seg));
}

Result<std::shared_ptr<segment::Segment>> PlinthPlugin::Load(std::span<const uint8_t> bytes) {
  NIMBO_ASSIGN_OR_RETURN(auto seg, MemorySegment::Load(bytes));
  return std::shared_ptr<segment::Segment>(std::move(seg));
}

Result<segment::MergeResult> PlinthPlugin::Merge(std::span<const std::shared_ptr<segment::Segment>> segments,
                                                 std::span<const Roaring* const> drops,
                                                 const std::string& path, std::stop_token closing,
                                                 segment::StatsReporter* stats) {
  return MergeSegments(segments, drops, path, std::move(closing), stats);
}

}  // namespace nimbo::plinth::v15
