/*
 * Tests the reader over an index snapshot. Documents are numbered globally by adding a segment's
 * offset to each local number, and that number is encoded as an eight-byte internal ID with the
 * most significant byte first. The cases cover mapping between external and internal IDs, deleted
 * documents, an empty snapshot, stored documents rebuilt by field kind, and doc ID iterators with
 * Seek. They also check doc values that are rebuilt from postings for fields that were indexed
 * without them.
 */
#include "index/tessel/index_snapshot_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "analysed/document.h"
#include "snapshot_fixture.h"

namespace nimbo::tessel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;

std::vector<Body> Numbered(std::string_view prefix, int n) {
  std::vector<Body> out;
  for (int i = 0; i < n; ++i) out.push_back({std::string(prefix) + std::to_string(i), "x"});
  return out;
}

// Starts from the first ID and checks the status after the loop, because Valid turning false does
// not say whether an error stopped the walk.
std::vector<std::string> ExternalIDs(index::IndexReader& reader, index::DocIDReader& ids) {
  std::vector<std::string> out;
  for (ids.SeekToFirst(); ids.Valid(); ids.Next()) out.push_back(*reader.ExternalID(ids.id()));
  EXPECT_TRUE(ids.status());
  return out;
}

class IndexSnapshotReaderTest : public SnapshotTest {};

TEST_F(IndexSnapshotReaderTest, NumbersDocumentsGloballyInSegmentOrder) {
  // Segment sizes are 5, 3 and 4, and local number 1 of the middle segment is deleted.
  auto snapshot = SnapshotOf({SegmentOf(Numbered("a", 5)), SegmentOf(Numbered("b", 3), {1}),
                              SegmentOf(Numbered("c", 4))});
  // Offsets are running sums of the segment sizes: 0, then 5, then 5 + 3 = 8.
  EXPECT_THAT(snapshot->Offsets(), ElementsAre(0, 5, 8));
  EXPECT_EQ(snapshot->SegmentAndLocal(8), std::make_pair(size_t{2}, uint64_t{0}));
  index::IndexReaderHandle reader(std::make_unique<IndexSnapshotReader>(snapshot));

  const auto id = reader->InternalID("c0");
  ASSERT_TRUE(id);
  // c0 is the first document of the third segment: 8 + 0 = 8.
  EXPECT_EQ(*id, std::string("\0\0\0\0\0\0\0\x08", 8));
  EXPECT_EQ(*reader->ExternalID(*id), "c0");
  // Global 6 is offset 5 plus local 1 in the middle segment, which is the deleted b1.
  EXPECT_EQ(*reader->ExternalID(InternalIDOf(6)), "b1");  // deleted, but still numbered
  EXPECT_EQ(reader->InternalID("b1")->size(), 0u);        // not live: no internal ID
  EXPECT_EQ(reader->InternalID("zz")->size(), 0u);
  // 12 documents in all, minus the one deleted, gives 11.
  EXPECT_EQ(*reader->DocCount(), 11u);

  // An internal ID must be exactly eight bytes long, and the error shows the input with its bytes
  // escaped.
  EXPECT_EQ(reader->ExternalID("\x01\x02").error().message(), "wrong len for IndexInternalID: \"\\x01\\x02\"");
  // The highest number is 11, so 12 is past the end even though it is well formed.
  EXPECT_EQ(reader->ExternalID(InternalIDOf(12)).error().message(), "document number 12 not found");
}

TEST_F(IndexSnapshotReaderTest, EmptySnapshotAnswersNothing) {
  index::IndexReaderHandle reader(std::make_unique<IndexSnapshotReader>(SnapshotOf({})));
  EXPECT_EQ(*reader->DocCount(), 0u);
  EXPECT_EQ(reader->InternalID("a")->size(), 0u);
  EXPECT_EQ(*reader->StoredDocument("a"), nullptr);
  EXPECT_EQ(reader->ExternalID(InternalIDOf(0)).error().message(), "document number 0 not found");
  // Even with no segments, a term reader is an empty but valid iterator: seeking leaves it invalid
  // with a good status.
  auto terms = reader->TermFieldReader("x", "body", true, true, true);
  ASSERT_TRUE(terms);
  EXPECT_TRUE(Globals(**terms).empty());
  (*terms)->Seek(InternalIDOf(3));
  EXPECT_FALSE((*terms)->Valid());
  EXPECT_TRUE((*terms)->status());
  auto all = reader->DocIDReaderAll();
  ASSERT_TRUE(all);
  EXPECT_TRUE(ExternalIDs(*reader, **all).empty());
  auto dict = reader->FieldDictAll("body");
  ASSERT_TRUE(dict);
  EXPECT_TRUE(Entries(**dict).empty());
  auto values = reader->DocValueReader({"body"});
  ASSERT_TRUE(values);
  // The visitor must never run; the call must still succeed.
  EXPECT_TRUE((*values)->VisitDocValues(InternalIDOf(0), [](std::string_view, std::string_view) { FAIL(); }));
}

TEST_F(IndexSnapshotReaderTest, StoredDocumentRebuildsFieldsByKind) {
  std::vector<Doc> docs;
  docs.push_back(MakeDoc("d1", Text("title", "hello world"), Number("price", 12.5)));
  docs.push_back(MakeDoc("gone", Text("title", "bye")));
  index::IndexReaderHandle reader(
      std::make_unique<IndexSnapshotReader>(SnapshotOf({SegmentOf(std::move(docs), {1})})));

  auto doc = reader->StoredDocument("d1");
  ASSERT_TRUE(doc) << doc.error().message();
  ASSERT_NE(*doc, nullptr);
  EXPECT_EQ((*doc)->ID(), "d1");
  std::map<std::string, const analysed::Field*> fields;
  (*doc)->VisitFields([&](analysed::Field& field) { fields[std::string(field.Name())] = &field; });
  ASSERT_EQ(fields.size(), 2u);  // no "_id"
  const auto* title = dynamic_cast<const analysed::TextValue*>(fields.at("title"));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->Text(), "hello world");
  // These are the options the rebuilt fields carry, not the kIndexStore value they were built
  // with; the expected values pin what the reader sets for each kind.
  EXPECT_EQ(fields.at("title")->Options().bits(), 9u);
  const auto* price = dynamic_cast<const analysed::NumericValue*>(fields.at("price"));
  ASSERT_NE(price, nullptr);
  EXPECT_EQ(price->Number().value(), 12.5);
  EXPECT_EQ(fields.at("price")->Options().bits(), 11u);

  EXPECT_EQ(*reader->StoredDocument("gone"), nullptr);     // deleted
  EXPECT_EQ(*reader->StoredDocument("unknown"), nullptr);  // never indexed
}

TEST_F(IndexSnapshotReaderTest, FieldsInternalValuesAndDocIDReaders) {
  auto internal = std::make_shared<InternalMap>();
  (*internal)["k"] = "v";
  std::vector<Doc> first;
  first.push_back(MakeDoc("a", Text("title", "t")));
  first.push_back(MakeDoc("b", Text("title", "t")));
  first.push_back(MakeDoc("c", Text("title", "t")));
  std::vector<Doc> second;
  second.push_back(MakeDoc("d", Text("body", "t")));
  second.push_back(MakeDoc("e", Text("body", "t")));
  // Make is called directly to pass an internal key-value map, which SnapshotOf always leaves
  // null.
  auto snapshot = IndexSnapshot::Make(shared_, {SegmentOf(std::move(first), {1}), SegmentOf(std::move(second))},
                                      internal, 1, "test");
  index::IndexReaderHandle reader(std::make_unique<IndexSnapshotReader>(snapshot));

  // Field names are the union over all segments, and include the "_id" field that the fixture adds
  // to each document.
  EXPECT_THAT(*reader->Fields(), UnorderedElementsAre("_id", "title", "body"));
  EXPECT_EQ(*reader->GetInternal("k"), "v");
  EXPECT_EQ(*reader->GetInternal("missing"), std::nullopt);

  auto all = reader->DocIDReaderAll();
  ASSERT_TRUE(all);
  // b is local 1 of the first segment and deleted, so the walk over all documents skips it.
  EXPECT_THAT(ExternalIDs(*reader, **all), ElementsAre("a", "c", "d", "e"));

  auto only = reader->DocIDReaderOnly({"e", "b", "nope", "a"});
  ASSERT_TRUE(only);
  // Answers come in global order, not request order: a is 0 and e is 4. The deleted b and the
  // unknown "nope" are dropped.
  EXPECT_THAT(ExternalIDs(*reader, **only), ElementsAre("a", "e"));

  // Seek lands on the first live document at or after the target, across
  // segments, and never moves back.
  auto seek = *reader->DocIDReaderAll();
  // Global 1 is the deleted b, so Seek moves on to c at global 2.
  seek->Seek(InternalIDOf(1));
  ASSERT_TRUE(seek->Valid());
  EXPECT_EQ(*reader->ExternalID(seek->id()), "c");
  // The second segment starts at offset 3, so d is 3 and e is 4.
  seek->Seek(InternalIDOf(4));
  EXPECT_EQ(*reader->ExternalID(seek->id()), "e");
  seek->Seek(InternalIDOf(0));
  EXPECT_EQ(*reader->ExternalID(seek->id()), "e");
  // A nine-byte target is accepted here without an error, and the reader stays on e.
  seek->Seek(std::string("\0\0\0\0\0\0\0\x03\x01", 9));  // just after 3
  EXPECT_EQ(*reader->ExternalID(seek->id()), "e");
  // 4 is the last global number, so seeking to 5 ends the iterator with a good status.
  seek->Seek(InternalIDOf(5));
  EXPECT_FALSE(seek->Valid());
  EXPECT_TRUE(seek->status());
}

// What a doc-value reader visits per document: field -> terms.
std::map<std::string, std::vector<std::string>> Visit(index::DocValueReader& reader, uint64_t global) {
  // Terms are kept per field in the order they are visited, so comparisons below also check order.
  std::map<std::string, std::vector<std::string>> out;
  const Status visited = reader.VisitDocValues(
      InternalIDOf(global), [&](std::string_view field, std::string_view term) {
        out[std::string(field)].emplace_back(term);
      });
  EXPECT_TRUE(visited) << visited.error().message();
  return out;
}

TEST_F(IndexSnapshotReaderTest, DocValuesOfFieldsWithoutThemAreRebuiltFromPostings) {
  // The same text in a field with doc values and in one without.
  std::vector<Doc> first;
  // Both fields get the same text, but only "dv" is indexed with doc values.
  first.push_back(MakeDoc("a", Text("dv", "red green", kIndexStoreDocValues), Text("plain", "red green")));
  first.push_back(MakeDoc("b", Text("dv", "blue", kIndexStoreDocValues), Text("plain", "blue")));
  std::vector<Doc> second;
  second.push_back(MakeDoc("c", Text("other", "x")));
  second.push_back(MakeDoc("d", Text("dv", "green", kIndexStoreDocValues), Text("plain", "green")));
  auto firstSegment = SegmentOf(std::move(first));
  auto snapshot = SnapshotOf({firstSegment, SegmentOf(std::move(second))});
  index::IndexReaderHandle reader(std::make_unique<IndexSnapshotReader>(snapshot));

  auto values = *reader->DocValueReader({"dv", "plain"});
  for (uint64_t global = 0; global < 4; ++global) {
    auto visited = Visit(*values, global);
    // For every document, the terms rebuilt for "plain" must match the doc values stored for "dv".
    EXPECT_EQ(visited["dv"], visited["plain"]) << global;
  }
  // "red green" comes back sorted.
  EXPECT_THAT(Visit(*values, 0)["plain"], ElementsAre("green", "red"));
  EXPECT_THAT(Visit(*values, 3)["plain"], ElementsAre("green"));
  // Global 2 is c, which has neither field.
  EXPECT_TRUE(Visit(*values, 2).empty());
  EXPECT_TRUE(Visit(*values, 9).empty());  // beyond the last document

  // The rebuilt field stays with the segment for later readers.
  EXPECT_NE(firstSegment->Cache().Find("plain"), nullptr);
  // "dv" has real doc values, so nothing for it is cached.
  EXPECT_EQ(firstSegment->Cache().Find("dv"), nullptr);
  EXPECT_GT(firstSegment->Cache().Size(), 0u);

  // A doc-value reader applies the same eight-byte length rule as ExternalID.
  EXPECT_EQ(values->VisitDocValues("short", [](std::string_view, std::string_view) {}).error().message(),
            "wrong len for IndexInternalID: \"short\"");
}

}  // namespace
}  // namespace nimbo::tessel::testing
