/*
 * Checks the stored-fields section: WriteSection feeds documents through one StoredFieldsWriter
 * into a CountHashWriter over a byte vector and keeps the offset WriteIndex returns, and ReadDoc
 * reads them back through StoredFieldsReader::Record and a StoredValueIterator. Two tests pin the
 * exact bytes of a record and its index entry. Others check that every shape of document round
 * trips, that each kind of corrupt record fails with its own message, and that a section cut short
 * never yields views past its end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plinth/v15/encoding.h"
#include "plinth/v15/stored_fields_reader.h"
#include "plinth/v15/stored_fields_writer.h"
#include "plinth/v15/stored_value_iterator.h"
#include "plinth_test_util.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::AsBytes;
using testing::Bytes;
using testing::PutU64;

// One stored value as the iterator reports it: field number, one type byte, the raw bytes and its
// array positions. The defaulted == compares all four, so a round trip must keep every one.
struct Value {
  uint64_t field;
  uint8_t type;
  std::string bytes;
  std::vector<uint64_t> array_positions;
  bool operator==(const Value&) const = default;
};
// Documents compare equal only if the _id and the whole ordered value list match.
struct Doc {
  std::string id;
  std::vector<Value> values;  // in ascending field order
  bool operator==(const Doc&) const = default;
};

// The section's bytes, with index_offset being where WriteIndex put the index, counted from the
// start of bytes including any prefix.
struct Section {
  std::vector<uint8_t> bytes;
  uint64_t index_offset = 0;
};

// Writes the records and index of `docs` after `prefix` filler bytes, the
// way a build does, reusing one writer for every document.
Section WriteSection(StoredFieldsWriter* writer, const std::vector<Doc>& docs, size_t prefix = 0) {
  Section s;
  VectorSink sink(&s.bytes);
  CountHashWriter w(&sink);
  EXPECT_TRUE(w.WriteAll(std::vector<uint8_t>(prefix, 0xEE)));
  for (const Doc& d : docs) {
    writer->StartDocument(AsBytes(d.id));
    for (const Value& v : d.values) writer->AddValue(v.field, v.type, AsBytes(v.bytes), v.array_positions);
    EXPECT_TRUE(writer->FinishDocument(&w));
  }
  auto index = writer->WriteIndex(&w);
  EXPECT_TRUE(index);
  s.index_offset = *index;
  return s;
}

// Turns record doc_num back into a Doc. The caller's buffer is handed to the iterator's Reset and
// is reused across documents in the round-trip test.
Result<Doc> ReadDoc(const StoredFieldsReader& reader, uint64_t doc_num, std::string* buffer) {
  auto record = reader.Record(doc_num);
  if (!record) return Fail(record.error());
  Doc d;
  d.id.assign(record->id.begin(), record->id.end());
  StoredValueIterator it;
  NIMBO_RETURN_IF_ERROR(it.Reset(*record, buffer));
  for (it.SeekToFirst(); it.Valid(); it.Next()) {
    d.values.push_back({it.field(), it.type(), std::string(it.value().begin(), it.value().end()),
                        std::vector<uint64_t>(it.array_positions().begin(), it.array_positions().end())});
  }
  // The loop stops both at the end and on an error, so status() is what tells a clean end from a
  // failed read.
  NIMBO_RETURN_IF_ERROR(it.status());
  return d;
}

// The record is uvarint metaLen (1), uvarint dataLen (2), the metadata (just the _id length 1),
// then the data ('a' and an empty Snappy block). That makes 5 bytes, so the index starts at 5 and
// holds one 8-byte entry with the record's offset, 0.
TEST(StoredFields, DocumentWithOnlyIdIsOneMetaUvarintAndAnEmptyBlock) {
  StoredFieldsWriter writer;
  const Section s = WriteSection(&writer, {{"a", {}}});
  std::vector<uint8_t> want = {0x01, 0x02,  // metaLen 1, dataLen 1 + 1
                               0x01,        // _id length
                               'a', 0x00};  // _id, Snappy block of ""
  PutU64(&want, 0);
  EXPECT_EQ(s.bytes, want);
  EXPECT_EQ(s.index_offset, 5u);
}

// With 3 filler bytes the record starts at 3. It is 2 length bytes, 7 metadata bytes and 5 data
// bytes, so 14 in all. The index therefore begins at 17, and its entry holds 3.
TEST(StoredFields, RecordLayoutOfOneValue) {
  StoredFieldsWriter writer;
  const Section s = WriteSection(&writer, {{"x", {{2, 't', "hi", {3}}}}}, /*prefix=*/3);
  std::vector<uint8_t> want = {0xEE, 0xEE, 0xEE,
                               0x07, 0x05,                          // metaLen, dataLen 1 + 4
                               0x01, 0x02, 't', 0x00, 0x02, 0x01, 0x03,  // _id len; field 2 't' at 0, 2 bytes, [3]
                               'x', 0x02, 0x04, 'h', 'i'};          // _id, Snappy literal "hi"
  PutU64(&want, 3);
  EXPECT_EQ(s.bytes, want);
  EXPECT_EQ(s.index_offset, 3u + 14);
}

// The shapes cover an empty _id, a value with NUL bytes, repeated values of one field, an empty
// value and a 100000-byte value. Each must come back identical.
TEST(StoredFields, RoundTripsDocumentsOfEveryShape) {
  const std::vector<Doc> docs = {
      {"only-id", {}},
      {"", {{1, 'n', std::string("\x00\x01\x02", 3), {}}}},  // empty _id, binary value
      {"arrays",
       {{1, 't', "first", {0}},
        {1, 't', "second", {1}},  // one field's values in supply order
        {3, 'g', "geo", {0, 7, 300}},
        {4, 'b', "", {}}}},  // empty value
      {"long", {{2, 't', std::string(100000, 'z'), {}}, {5, 'd', "when", {}}}},
  };
  StoredFieldsWriter writer;
  // A 1-byte prefix makes every record offset nonzero, so the reader must really follow the index
  // rather than assume a record at 0.
  const Section s = WriteSection(&writer, docs, /*prefix=*/1);
  StoredFieldsReader reader(s.bytes, docs.size(), s.index_offset);
  std::string buffer;
  for (size_t i = 0; i < docs.size(); ++i) {
    auto d = ReadDoc(reader, i, &buffer);
    ASSERT_TRUE(d) << i << ": " << d.error().message();
    EXPECT_EQ(*d, docs[i]) << "document " << i;
  }

  // The writer starts over cleanly for the next build.
  writer.Reset();
  const Section again = WriteSection(&writer, {docs[2]});
  StoredFieldsWriter fresh;
  // Comparing against a never-used writer shows Reset leaves no trace of the earlier documents in
  // the bytes it writes.
  EXPECT_EQ(again.bytes, WriteSection(&fresh, {docs[2]}).bytes);
}

TEST(StoredFields, CorruptRecordsAreErrors) {
  // Builds a one-document section from a hand-made record.
  auto section = [](std::vector<uint8_t> record) {
    Section s;
    s.bytes = std::move(record);
    s.index_offset = s.bytes.size();
    PutU64(&s.bytes, 0);
    return s;
  };
  // A Snappy block claiming a terabyte: its length, then one empty literal.
  std::vector<uint8_t> huge_block;
  // 2^40 needs 41 bits, so its uvarint takes 6 bytes and huge_block is 7 bytes long; the dataLen
  // byte below is therefore 8.
  AppendUvarint(&huge_block, uint64_t{1} << 40);
  huge_block.push_back(0x00);
  std::vector<uint8_t> huge_snappy = {0x01, static_cast<uint8_t>(1 + huge_block.size()), 0x01, 'a'};
  huge_snappy.insert(huge_snappy.end(), huge_block.begin(), huge_block.end());

  struct Case {
    const char* what;
    Section s;
    const char* message;  // a part of the error
  };
  // Each case breaks one length or count; the worked sizes are in the comments below.
  const Case cases[] = {
      {"record offset past the end",
       [] {
         Section s;
         // The section is only an 8-byte index entry pointing at 99, well past the 8 bytes there
         // are.
         PutU64(&s.bytes, 99);
         return s;
       }(),
       "offset 99 outside segment data of 8 bytes"},
      {"index past the end", Section{{0x01, 0x02, 0x01, 'a', 0x00}, 5}, "read of 8 bytes at offset 5"},
      {"metaLen past the end", section({0x40, 0x02, 0x01, 'a', 0x00}), "read of 64 bytes"},
      {"dataLen past the end", section({0x01, 0x40, 0x01, 'a', 0x00}), "read of 64 bytes"},
      {"_id longer than the data", section({0x01, 0x02, 0x05, 'a', 0x00}), "_id of 5 bytes in 2 bytes"},
      {"corrupt Snappy block", section({0x01, 0x03, 0x01, 'a', 0x05, 0x00}), "corrupt compressed block"},
      {"Snappy length beyond any expansion", section(huge_snappy), "corrupt compressed block"},
      {"value outside the block",
       section({0x06, 0x05, 0x01, 0x02, 't', 0x01, 0x02, 0x00, 'x', 0x02, 0x04, 'h', 'i'}),
       "value at 1 of 2 bytes outside the 2 bytes"},
      {"array positions past the metadata",
       section({0x07, 0x05, 0x01, 0x02, 't', 0x00, 0x02, 0x7F, 0x03, 'x', 0x02, 0x04, 'h', 'i'}),
       "127 array positions in 1 bytes"},
      {"type wider than a byte",
       section({0x07, 0x05, 0x01, 0x02, 0x80, 0x02, 0x00, 0x02, 0x00, 'x', 0x02, 0x04, 'h', 'i'}),
       "type 256 is not a byte"},
      {"metadata cut inside a value", section({0x04, 0x05, 0x01, 0x02, 't', 0x00, 'x', 0x02, 0x04, 'h', 'i'}),
       "truncated"},
  };
  for (const Case& c : cases) {
    // The reader is told the section holds one document.
    StoredFieldsReader reader(c.s.bytes, 1, c.s.index_offset);
    std::string buffer;
    auto d = ReadDoc(reader, 0, &buffer);
    ASSERT_FALSE(d) << c.what;
    EXPECT_NE(d.error().message().find(c.message), std::string::npos) << c.what << ": " << d.error().message();
  }
}

// A section cut anywhere (as a truncated file would be) reads as errors or
// as views inside the remaining bytes, never beyond them.
TEST(StoredFields, TruncatedSectionNeverReadsPastItsEnd) {
  StoredFieldsWriter writer;
  const Section s = WriteSection(&writer, {{"d0", {{1, 't', "alpha", {2}}}}, {"d1", {{2, 'n', "beta", {}}}}});
  for (size_t len = 0; len < s.bytes.size(); ++len) {
    const std::vector<uint8_t> cut(s.bytes.begin(), s.bytes.begin() + len);
    StoredFieldsReader reader(cut, 2, s.index_offset);
    for (uint64_t d = 0; d < 2; ++d) {
      auto record = reader.Record(d);
      if (!record) continue;
      for (auto view : {record->id, record->values_meta, record->compressed}) {
        EXPECT_GE(view.data(), cut.data());
        EXPECT_LE(view.data() + view.size(), cut.data() + cut.size());
      }
    }
  }
}

}  // namespace
}  // namespace nimbo::plinth::v15
