/*
 * Tests DictionaryWriter, which takes one field's terms in ascending order with a value each.
 * Finish writes a uvarint length and then the FST bytes at the writer's current count, and returns
 * that offset. The same writer then takes the next field. DictionaryFst finds those FST bytes
 * again from a segment and an offset, and weft::FST loads them to look up each term.
 */
#include "plinth/v15/dictionary_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "plinth/v15/encoding.h"
#include "plinth_test_util.h"
#include "weft/fst.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::Bytes;

TEST(DictionaryWriter, WritesOneFstPerFieldThatMapsItsTerms) {
  auto dict = DictionaryWriter::New();
  ASSERT_TRUE(dict);
  std::vector<uint8_t> segment;
  VectorSink sink(&segment);
  CountHashWriter w(&sink);
  // The 8 bytes of "postings" put the first dictionary at offset 8.
  ASSERT_TRUE(w.WriteAll(Bytes("postings")));

  // std::map yields terms in ascending byte order, which Insert requires; the empty term sorts
  // first.
  const std::map<std::string, uint64_t> fields[] = {
      {{"apple", 8}, {"banana", 0x8000000380000005}, {"cherry", 1000}},
      {},  // a field whose terms were all dropped
      {{"", 3}, {"z\xff", 9}},
  };
  std::vector<uint64_t> locations;
  for (const auto& terms : fields) {
    for (const auto& [term, value] : terms) ASSERT_TRUE((*dict)->Insert(term, value));
    const uint64_t before = w.Count();
    auto location = (*dict)->Finish(&w);
    ASSERT_TRUE(location) << location.error().message();
    // Finish writes at the writer's current count, so the returned location equals the count taken
    // just before.
    EXPECT_EQ(*location, before);
    locations.push_back(*location);
  }
  EXPECT_EQ(locations[0], 8u);

  for (size_t f = 0; f < std::size(fields); ++f) {
    auto bytes = DictionaryFst(segment, locations[f]);
    ASSERT_TRUE(bytes) << bytes.error().message();
    // Each dictionary is its length, then exactly that many FST bytes.
    EXPECT_EQ(locations[f] + UvarintLen(bytes->size()) + bytes->size(),
              f + 1 < std::size(fields) ? locations[f + 1] : segment.size());
    auto fst = weft::FST::Load(*bytes);
    ASSERT_TRUE(fst) << fst.error().message();
    // The empty field still yields a loadable FST with zero entries.
    EXPECT_EQ(fst->Len(), fields[f].size());
    for (const auto& [term, value] : fields[f]) {
      auto got = fst->Get(term);
      ASSERT_TRUE(got);
      EXPECT_EQ(*got, std::optional<uint64_t>(value)) << term;
    }
  }
}

TEST(DictionaryWriter, RejectsTermsOutOfOrder) {
  auto dict = DictionaryWriter::New();
  ASSERT_TRUE(dict);
  ASSERT_TRUE((*dict)->Insert("b", 1));
  // A term below the previous one must be refused.
  EXPECT_FALSE((*dict)->Insert("a", 2));
}

TEST(DictionaryFst, ChecksTheLengthAgainstTheData) {
  const auto data = Bytes({0xEE, 0x03, 'f', 's', 't'});
  auto bytes = DictionaryFst(data, 1);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 3u);
  // A length of 4 with only 3 bytes after it fails, as does an offset past the data or a length
  // byte whose continuation bit is set with nothing after it.
  EXPECT_FALSE(DictionaryFst(Bytes({0xEE, 0x04, 'f', 's', 't'}), 1));
  EXPECT_FALSE(DictionaryFst(data, 6));
  EXPECT_FALSE(DictionaryFst(Bytes({0xEE, 0x80}), 1));
}

}  // namespace
}  // namespace nimbo::plinth::v15
