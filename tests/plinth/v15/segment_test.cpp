// Round trips through the whole format: documents built into an in-memory
// segment, the same segment written to a file and reopened, and merged
// into a new file, must all answer what went in.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "corpus.h"
#include "fake_document.h"
#include "plinth/v15/file_segment.h"
#include "plinth/v15/plugin.h"
#include "plinth/v15/segment_base.h"
#include "segment_fixture.h"
#include "segment_model.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::Docs;
using testing::Model;

class SegmentTest : public testing::SegmentFixture {
 protected:
  std::shared_ptr<segment::Segment> PersistAndOpen(const segment::Segment& seg, const std::string& name) {
    auto* unpersisted = dynamic_cast<const segment::UnpersistedSegment*>(&seg);
    EXPECT_NE(unpersisted, nullptr);
    auto status = unpersisted->Persist(File(name));
    EXPECT_TRUE(status) << status.error().message();
    auto opened = plugin_.Open(File(name));
    EXPECT_TRUE(opened) << opened.error().message();
    return opened ? *opened : nullptr;
  }
};

struct Case {
  const char* name;
  std::function<Docs()> docs;
};

TEST_F(SegmentTest, BuiltPersistedAndMergedSegmentsAnswerWhatWentIn) {
  const Case cases[] = {
      {"no documents", [] { return Docs{}; }},
      {"one document with only _id", [] {
         Docs d;
         d.push_back(std::make_unique<testing::FakeDocument>("only", std::vector<testing::FieldDef>{}));
         return d;
       }},
      {"every field kind", testing::KindsCorpus},
      {"3000 documents", [] { return testing::DenseCorpus(3000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Docs docs = c.docs();
    const Model model = testing::ModelOf(docs);
    auto built = Build(docs);
    ASSERT_NE(built, nullptr);
    testing::ExpectSegmentMatches(*built, model);

    auto file = PersistAndOpen(*built, std::string(c.name) + ".seg");
    ASSERT_NE(file, nullptr);
    testing::ExpectSegmentMatches(*file, model);
    EXPECT_EQ(dynamic_cast<segment::PersistedSegment&>(*file).Path(), File(std::string(c.name) + ".seg"));

    // The file is the buffer followed by its footer, whose CRC covers all.
    const auto& fs = static_cast<const FileSegment&>(*file);
    EXPECT_TRUE(std::equal(fs.mem().begin(), fs.mem().end(), static_cast<SegmentBase&>(*built).mem().begin(),
                           static_cast<SegmentBase&>(*built).mem().end()));
    EXPECT_TRUE(VerifyCrc(fs.Data()));

    // Its bytes are the file's, and load back as an in-memory segment.
    std::string bytes;
    dynamic_cast<const segment::UnpersistedSegment&>(*built).AppendTo(bytes);
    ASSERT_EQ(bytes, std::string_view(reinterpret_cast<const char*>(fs.Data().data()), fs.Data().size()));
    auto loaded = plugin_.Load(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(loaded) << loaded.error().message();
    EXPECT_NE(dynamic_cast<segment::UnpersistedSegment*>(loaded->get()), nullptr);
    testing::ExpectSegmentMatches(**loaded, model);

    // Merging a segment with itself, nothing dropped, twice over.
    const std::string merged_path = File(std::string(c.name) + ".merged");
    std::vector<std::shared_ptr<segment::Segment>> inputs{built, file};
    auto merged = plugin_.Merge(inputs, {}, merged_path, {}, nullptr);
    ASSERT_TRUE(merged) << merged.error().message();
    auto reopened = plugin_.Open(merged_path);
    ASSERT_TRUE(reopened) << reopened.error().message();
    testing::ExpectSegmentMatches(**reopened, testing::MergedModel({&model, &model}, {nullptr, nullptr}));
    EXPECT_EQ(merged->bytesWritten, std::filesystem::file_size(merged_path));
  }
}

TEST_F(SegmentTest, LoadingDamagedOrShortBytesFails) {
  Docs docs = testing::KindsCorpus();
  auto built = Build(docs);
  ASSERT_NE(built, nullptr);
  std::string bytes;
  dynamic_cast<const segment::UnpersistedSegment&>(*built).AppendTo(bytes);
  const auto load = [&](std::string_view b) {
    return plugin_.Load(std::span(reinterpret_cast<const uint8_t*>(b.data()), b.size()));
  };
  std::string flipped = bytes;
  flipped[flipped.size() / 2] ^= 0x10;
  auto damaged = load(flipped);
  ASSERT_FALSE(damaged);
  EXPECT_NE(damaged.error().message().find("segment checksum mismatch"), std::string::npos);
  EXPECT_FALSE(load(std::string_view(bytes).substr(0, bytes.size() - 1)));
  EXPECT_FALSE(load(std::string_view(bytes).substr(0, 10)));
}

TEST_F(SegmentTest, CompositeLocationNamingAFieldNoDocumentHasFailsTheBuild) {
  using testing::FieldDef;
  Docs docs;
  docs.push_back(std::make_unique<testing::FakeDocument>(
      "a", std::vector<FieldDef>{
               {"title", testing::kIndexed, 't', "x", {}, -1, {{"x", 1, {{"", 1, 0, 1, {}}}}}},
               {"_all", testing::kIndexed, 't', "", {}, -1, {{"x", 1, {{"nowhere", 1, 0, 1, {}}}}}, true},
           }));
  auto ptrs = testing::Pointers(docs);
  auto built = plugin_.New(ptrs);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().message(),
            "a composite field's location names field 'nowhere', which no document of the batch has");

  // The failed builder is not reused: the next batch builds as usual.
  Docs next = testing::DenseCorpus(10);
  auto rebuilt = Build(next);
  ASSERT_NE(rebuilt, nullptr);
  testing::ExpectSegmentMatches(*rebuilt, testing::ModelOf(next));
}

}  // namespace
}  // namespace nimbo::plinth::v15
