#pragma once
// Segment tests: a plugin, a temporary directory, and building a segment
// from test documents.

#include <memory>

#include "fake_document.h"
#include "plinth/v15/plugin.h"
#include "plinth/v15/segment_base.h"
#include "temp_dir_test.h"

namespace nimbo::plinth::v15::testing {

class SegmentFixture : public TempDirTest {
 protected:
  std::shared_ptr<segment::Segment> Build(const Docs& docs) {
    auto ptrs = Pointers(docs);
    auto built = plugin_.New(ptrs);
    EXPECT_TRUE(built) << built.error().message();
    if (!built) return nullptr;
    EXPECT_EQ(built->bytes, static_cast<SegmentBase&>(*built->segment).mem().size());
    return built->segment;
  }

  PlinthPlugin plugin_;
};

}  // namespace nimbo::plinth::v15::testing
