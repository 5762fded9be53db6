#include "plinth/v15/fields_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plinth/v15/one_hit.h"
#include "plinth_test_util.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::Bytes;
using testing::PutU64;

TEST(FieldsSection, RecordsThenIndexRoundTrip) {
  const std::vector<std::string> names = {"_id", "body", std::string(200, 'n')};
  const std::vector<uint64_t> locs = {10, 300, 0};
  std::vector<uint8_t> data;
  VectorSink sink(&data);
  CountHashWriter w(&sink);
  ASSERT_TRUE(w.WriteAll(Bytes({0xEE, 0xEE})));
  auto index = WriteFields(&w, names, locs);
  ASSERT_TRUE(index);

  std::vector<uint8_t> want = {0xEE, 0xEE, 0x0A, 0x03, '_', 'i', 'd', 0xAC, 0x02, 0x04, 'b', 'o', 'd', 'y',
                               0x00, 0xC8, 0x01};
  want.insert(want.end(), 200, 'n');
  PutU64(&want, 2);
  PutU64(&want, 7);
  PutU64(&want, 14);
  EXPECT_EQ(data, want);
  EXPECT_EQ(*index, want.size() - 24);

  std::vector<std::string> got_names = {"stale"};
  std::vector<uint64_t> got_locs;
  ASSERT_TRUE(LoadFields(data, *index, &got_names, &got_locs));
  EXPECT_EQ(got_names, names);
  EXPECT_EQ(got_locs, locs);
}

TEST(FieldsSection, RejectsIndexesAndRecordsOutsideTheData) {
  std::vector<uint8_t> good;
  VectorSink sink(&good);
  CountHashWriter w(&sink);
  const std::vector<std::string> names = {"_id", "title"};
  const uint64_t index = *WriteFields(&w, names, std::vector<uint64_t>{5, 9});
  std::vector<std::string> n;
  std::vector<uint64_t> l;

  EXPECT_FALSE(LoadFields(good, index + 1, &n, &l)) << "index not whole u64s";
  EXPECT_FALSE(LoadFields(good, good.size() + 8, &n, &l)) << "index past the data";

  auto bad = good;
  bad[bad.size() - 1] = 0xF0;  // second record offset past the data
  EXPECT_FALSE(LoadFields(bad, index, &n, &l));
  bad = good;
  bad[6] = 0x7F;  // second record's name length runs past the data
  EXPECT_FALSE(LoadFields(bad, index, &n, &l));
}

// Every index entry may point at the same record: the names read must not
// add up past the data, whatever the entry count.
TEST(FieldsSection, RejectsIndexEntriesSharingOneLongName) {
  std::vector<uint8_t> data;
  VectorSink sink(&data);
  CountHashWriter w(&sink);
  const uint64_t index = *WriteFields(&w, std::vector<std::string>{std::string(4096, 'n')}, std::vector<uint64_t>{7});
  const std::vector<uint8_t> record(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(index));
  std::vector<std::string> n;
  std::vector<uint64_t> l;
  for (int entries : {1, 2, 64}) {
    data = record;
    for (int i = 0; i < entries; ++i) PutU64(&data, 0);
    const Status status = LoadFields(data, index, &n, &l);
    // Each entry adds eight bytes of data: names then outgrow it at the
    // second entry already.
    if (entries == 1) {
      ASSERT_TRUE(status);
      EXPECT_EQ(n.size(), 1u);
    } else {
      ASSERT_FALSE(status) << entries;
      EXPECT_NE(status.error().message().find("field names exceed"), std::string::npos) << status.error().message();
    }
  }
}

TEST(OneHit, PacksDocumentNumberAndNormBits) {
  EXPECT_EQ(EncodeOneHit(5, 7), 0x8000000380000005u);
  EXPECT_EQ(EncodeOneHit(0x7FFFFFFF, 0xFFFFFFFF), 0xBFFFFFFFFFFFFFFFu);  // norm keeps its low 31 bits
  EXPECT_FALSE(EncodeOneHit(0x80000000, 1));
  const OneHit hit = DecodeOneHit(0x8000000380000005);
  EXPECT_EQ(hit.docNum, 5u);
  EXPECT_EQ(hit.normBits, 7u);
  EXPECT_TRUE(IsOneHit(0x8000000380000005));
  EXPECT_FALSE(IsOneHit(0x0000000000001234));  // a postings offset
  EXPECT_FALSE(IsOneHit(0xC000000000000000));  // never written
  EXPECT_FALSE(IsOneHit(0x4000000000000000));
}

}  // namespace
}  // namespace nimbo::plinth::v15
