#pragma once
// The segment plugin of format version 15: builds segments from analysed
// documents, opens segment files and merges segments.
//
// Safe for concurrent use: concurrent builds take separate builder states
// from the plugin's pool.

#include <memory>
#include <mutex>
#include <vector>

#include "segment/segment_plugin.h"

namespace nimbo::plinth::v15 {

class SegmentBuilder;

class PlinthPlugin final : public segment::SegmentPlugin {
 public:
  PlinthPlugin();
  ~PlinthPlugin() override;

  std::string_view Type() const override { return "plinth"; }
  uint32_t Version() const override { return 15; }
  Result<segment::NewSegment> New(std::span<const analysed::Document* const> documents) override;
  Result<std::shared_ptr<segment::Segment>> Open(const std::string& path) override;
  Result<std::shared_ptr<segment::Segment>> Load(std::span<const uint8_t> bytes) override;
  Result<segment::MergeResult> Merge(std::span<const std::shared_ptr<segment::Segment>> segments,
                                     std::span<const Roaring* const> drops, const std::string& path,
                                     std::stop_token closing, segment::StatsReporter* stats) override;

 private:
  std::mutex pool_m_;
  std::vector<std::unique_ptr<SegmentBuilder>> pool_;
};

}  // namespace nimbo::plinth::v15
