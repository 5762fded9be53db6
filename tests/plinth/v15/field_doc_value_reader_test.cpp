#include "plinth/v15/field_doc_value_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "plinth/v15/chunked_content_coder.h"
#include "plinth/v15/doc_value_index.h"
#include "plinth/v15/encoding.h"
#include "plinth_test_util.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::AsBytes;
using testing::Bytes;
using testing::PutU64;

struct Area {
  std::vector<uint8_t> segment;
  uint64_t start = 0;
  uint64_t end = 0;
};

// Writes a field's doc-value area after some other segment bytes, as a
// build does: start and end are the writer's counts around Write.
Area WriteArea(uint64_t max_doc_num, const std::map<uint64_t, std::string>& values) {
  Area a;
  VectorSink sink(&a.segment);
  CountHashWriter w(&sink);
  EXPECT_TRUE(w.WriteAll(Bytes("other sections")));
  ChunkedContentCoder coder(1024, max_doc_num, &w, /*progressive_write=*/false);
  for (const auto& [doc, value] : values) EXPECT_TRUE(coder.Add(doc, AsBytes(value)));
  EXPECT_TRUE(coder.FlushContents());
  a.start = w.Count();
  EXPECT_TRUE(coder.Write());
  a.end = w.Count();
  EXPECT_TRUE(w.WriteAll(Bytes("next field")));
  return a;
}

std::string AsString(std::span<const uint8_t> b) { return {b.begin(), b.end()}; }

// An area of one chunk, its end offset, the offset list's length and the
// chunk count, each given so that one can be wrong.
std::vector<uint8_t> OneChunkArea(std::vector<uint8_t> chunk, uint64_t chunk_end, uint64_t offsets_len,
                                  uint64_t count) {
  std::vector<uint8_t> a = chunk;
  AppendUvarint(&a, chunk_end);
  PutU64(&a, offsets_len);
  PutU64(&a, count);
  return a;
}

using Visits = std::vector<std::pair<uint64_t, std::string>>;

Visits VisitAll(FieldDocValueReader& reader) {
  Visits out;
  auto status = reader.ForEachValue([&](uint64_t doc, std::span<const uint8_t> value) -> Status {
    out.emplace_back(doc, AsString(value));
    return {};
  });
  EXPECT_TRUE(status) << status.error().message();
  return out;
}

TEST(FieldDocValueReader, ReadsEveryDocumentsValueInAnyOrder) {
  std::map<uint64_t, std::string> values;
  for (uint64_t d = 2048; d < 6000; d += 5) {
    if (d / 1024 == 3) continue;  // a chunk without values
    values[d] = "t" + std::to_string(d % 17) + "\xff" + "u" + std::to_string(d) + "\xff";
  }
  const Area a = WriteArea(5999, values);
  auto reader = FieldDocValueReader::Load(a.segment, a.start, a.end);
  ASSERT_TRUE(reader) << reader.error().message();
  EXPECT_EQ(reader->chunk_count(), 6u);
  // Jumping between chunks reloads them; every document answers its value.
  for (uint64_t d : {5995ul, 2048ul, 0ul, 3100ul, 2053ul, 4100ul, 2049ul, 7000ul}) {
    auto v = reader->Value(d);
    ASSERT_TRUE(v) << d << ": " << v.error().message();
    const auto want = values.find(d);
    EXPECT_EQ(AsString(*v), want == values.end() ? "" : want->second) << "document " << d;
  }
  for (const auto& [d, value] : values) EXPECT_EQ(AsString(*reader->Value(d)), value);

  std::vector<std::string> terms;
  FieldDocValueReader::ForEachTerm(*reader->Value(2053), [&](auto t) { terms.push_back(AsString(t)); });
  EXPECT_EQ(terms, (std::vector<std::string>{"t13", "u2053"}));

  // A copy keeps its own loaded chunk.
  FieldDocValueReader copy = *reader;
  EXPECT_EQ(AsString(*copy.Value(4100)), values[4100]);
  EXPECT_EQ(AsString(*reader->Value(2048)), values[2048]);
}

// Written chunks are walked entry by entry, as Value finds each; a chunk
// whose documents do not ascend within it is damage a walk refuses: visiting
// entries out of order, or of other chunks, would hand a merge's coder
// documents it must not take.
TEST(FieldDocValueReader, ForEachValueVisitsWhatValueAnswers) {
  std::map<uint64_t, std::string> values;
  for (uint64_t d = 0; d < 3000; d += 7) {
    if (d / 1024 == 1) continue;                       // a chunk without values
    values[d] = d % 5 == 0 ? "" : "v" + std::to_string(d) + "\xff";  // empty values are skipped
  }
  const Area a = WriteArea(2999, values);
  auto reader = FieldDocValueReader::Load(a.segment, a.start, a.end);
  ASSERT_TRUE(reader) << reader.error().message();
  Visits want;
  for (const auto& [d, v] : values) {
    if (!v.empty()) want.emplace_back(d, v);
  }
  EXPECT_EQ(VisitAll(*reader), want);

  // Entries for documents 2, 1, 2 with values "aa", "bb", "cc", and for
  // documents 1 and 1030 (of chunk 1) with "aa", "bb".
  const std::vector<std::vector<uint8_t>> damaged = {
      {0x03, 0x02, 0x02, 0x01, 0x04, 0x02, 0x06, 0x06, 0x14, 'a', 'a', 'b', 'b', 'c', 'c'},
      {0x02, 0x01, 0x02, 0x86, 0x08, 0x04, 0x04, 0x0C, 'a', 'a', 'b', 'b'},
  };
  for (const std::vector<uint8_t>& chunk : damaged) {
    const auto area = OneChunkArea(chunk, chunk.size(), 1, 1);
    auto odd = FieldDocValueReader::Load(area, 0, area.size());
    ASSERT_TRUE(odd) << odd.error().message();
    Visits visited;
    auto status = odd->ForEachValue([&](uint64_t doc, std::span<const uint8_t> value) -> Status {
      visited.emplace_back(doc, AsString(value));
      return {};
    });
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), "doc values: chunk 0 lists documents out of order or of other chunks");
    EXPECT_TRUE(visited.empty());
  }
}

// A merge copies a chunk whole when it keeps all its documents: the area
// it writes must be what re-adding the values would write, chunk 0 and
// empty chunks included, also when the documents move by whole chunks.
TEST(FieldDocValueReader, StoredChunksCopyIntoTheAreaReAddingWouldWrite) {
  std::map<uint64_t, std::string> values, non_empty_moved;
  constexpr uint64_t kMove = 2048;
  for (uint64_t d = 1030; d < 5000; d += 3) {
    if (d / 1024 == 2) continue;  // a chunk without values
    // An empty value in chunk 3 keeps that chunk from being copied: the
    // merge leaves such values out.
    values[d] = d / 1024 == 3 && d % 2 == 0 ? "" : "v" + std::to_string(d % 11) + "\xff";
    if (!values[d].empty()) non_empty_moved[d + kMove] = values[d];
  }
  const Area a = WriteArea(4999, values);
  auto reader = FieldDocValueReader::Load(a.segment, a.start, a.end);
  ASSERT_TRUE(reader) << reader.error().message();

  std::vector<uint8_t> copied;
  VectorSink sink(&copied);
  CountHashWriter w(&sink);
  ChunkedContentCoder coder(1024, 4999 + kMove, &w, /*progressive_write=*/true);
  std::vector<uint64_t> whole;
  for (uint64_t chunk = 0; chunk < reader->chunk_count(); ++chunk) {
    auto stored = reader->Stored(chunk);
    ASSERT_TRUE(stored) << stored.error().message();
    if (*stored) {
      whole.push_back(chunk);
      std::vector<ChunkedContentCoder::MetaData> entries((*stored)->entries.begin(), (*stored)->entries.end());
      for (auto& e : entries) e.DocNum += kMove;
      ASSERT_TRUE(coder.AddChunk(chunk + kMove / 1024, entries, (*stored)->compressed));
      continue;
    }
    ASSERT_TRUE(reader->ForEachValueInChunk(chunk, [&](uint64_t doc, std::span<const uint8_t> value) {
      return coder.Add(doc + kMove, value);
    }));
  }
  ASSERT_TRUE(coder.FlushContents());
  ASSERT_TRUE(coder.Write());
  EXPECT_EQ(whole, (std::vector<uint64_t>{1, 4}));  // not the empty chunks 0 and 2, not chunk 3

  const Area want = WriteArea(4999 + kMove, non_empty_moved);
  EXPECT_EQ(copied, std::vector<uint8_t>(want.segment.begin() + want.start, want.segment.begin() + want.end));
}

TEST(FieldDocValueReader, FieldWithoutValuesAnswersEmptyValues) {
  const Area a = WriteArea(10, {});
  auto reader = FieldDocValueReader::Load(a.segment, a.start, a.end);
  ASSERT_TRUE(reader) << reader.error().message();
  auto v = reader->Value(3);
  ASSERT_TRUE(v);
  EXPECT_TRUE(v->empty());
}

TEST(FieldDocValueReader, RejectsCorruptAreas) {
  EXPECT_EQ(FieldDocValueReader::Load(std::vector<uint8_t>(100), 4, 20).error().message(),
            "loadFieldDocValueReader: fieldDvLoc too small: 20-4");
  EXPECT_FALSE(FieldDocValueReader::Load(std::vector<uint8_t>(100), 4, 101)) << "area past the segment";

  const auto area = OneChunkArea;
  // One entry (document 1, value end 2) and the Snappy block of "a\xff".
  const std::vector<uint8_t> good = {0x01, 0x01, 0x02, 0x02, 0x04, 'a', 0xFF};
  {
    const auto a = area(good, good.size(), 1, 1);
    auto reader = FieldDocValueReader::Load(a, 0, a.size());
    ASSERT_TRUE(reader);
    EXPECT_EQ(AsString(*reader->Value(1)), "a\xff");
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> area;
    const char* error;
    bool at_load;  // else the area loads and reading document 1 fails
  };
  const Case cases[] = {
      {"offset list longer than the area", area(good, 7, 99, 1), "corrupted chunk offset during segment load", true},
      {"chunk count beyond the offsets", area(good, 7, 1, 1000000000000), "corrupted chunk offset during segment load",
       true},
      {"chunk end past the chunks", area(good, 8, 1, 1), "corrupted chunk offset during segment load", true},
      {"entry count beyond the chunk", area({0x7F, 0x01, 0x02, 0x02, 0x04, 'a', 0xFF}, 7, 1, 1),
       "failed to read the chunk", false},
      {"entry cut short", area({0x02, 0x01, 0x02, 0x02}, 4, 1, 1), "failed to read the chunk", false},
      {"value past the chunk data", area({0x01, 0x01, 0x09, 0x02, 0x04, 'a', 0xFF}, 7, 1, 1),
       "doc values: value of document 1 ends at 9 past the 2 bytes of its chunk", false},
      {"value ends before it starts", area({0x02, 0x00, 0x02, 0x01, 0x01, 0x02, 0x04, 'a', 0xFF}, 9, 1, 1),
       "doc values: value of document 1 ends at 1 before its start 2", false},
      {"corrupt Snappy block", area({0x01, 0x01, 0x02, 0x09, 0x04, 'a', 0xFF}, 7, 1, 1),
       "doc values: corrupt compressed block", false},
  };
  for (const Case& c : cases) {
    auto reader = FieldDocValueReader::Load(c.area, 0, c.area.size());
    if (c.at_load) {
      ASSERT_FALSE(reader) << c.what;
      EXPECT_EQ(reader.error().message(), c.error) << c.what;
      continue;
    }
    ASSERT_TRUE(reader) << c.what << ": " << reader.error().message();
    auto v = reader->Value(1);
    ASSERT_FALSE(v) << c.what;
    EXPECT_EQ(v.error().message(), c.error) << c.what;
  }
}

TEST(DocValueIndex, AbsentFieldsTakeTenBytesEachAndRoundTrip) {
  std::vector<uint8_t> segment;
  VectorSink sink(&segment);
  CountHashWriter w(&sink);
  ASSERT_TRUE(w.WriteAll(Bytes("areas")));
  const std::vector<DocValueArea> areas = {{}, {1, 300}, {}};
  auto offset = WriteDocValueIndex(&w, areas);
  ASSERT_TRUE(offset);
  EXPECT_EQ(*offset, 5u);
  std::vector<uint8_t> want = Bytes("areas");
  for (int i = 0; i < 2; ++i) AppendUvarint(&want, kAbsent);
  want.insert(want.end(), {0x01, 0xAC, 0x02});
  for (int i = 0; i < 2; ++i) AppendUvarint(&want, kAbsent);
  ASSERT_EQ(want.size(), 5u + 20 + 3 + 20);
  EXPECT_EQ(segment, want);

  std::vector<DocValueArea> back;
  ASSERT_TRUE(ReadDocValueIndex(segment, 5, 3, &back));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_FALSE(back[0].present());
  EXPECT_TRUE(back[1].present());
  EXPECT_EQ(back[1].start, 1u);
  EXPECT_EQ(back[1].end, 300u);
  EXPECT_FALSE(back[2].present());

  // One field more than the index holds, or an index cut inside a field.
  EXPECT_EQ(ReadDocValueIndex(segment, 5, 4, &back).error().message(),
            "loadDvReaders: failed to read the docvalue offset start for field 3");
  const std::vector<uint8_t> cut(segment.begin(), segment.end() - 1);
  EXPECT_EQ(ReadDocValueIndex(cut, 5, 3, &back).error().message(),
            "loadDvReaders: failed to read the docvalue offset end for field 2");
  EXPECT_FALSE(ReadDocValueIndex(segment, segment.size() + 1, 1, &back));
}

}  // namespace
}  // namespace nimbo::plinth::v15
