#include "plinth/v15/postings_writer.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "plinth/v15/byte_reader.h"
#include "plinth/v15/chunked_int_decoder.h"
#include "plinth/v15/roaring_io.h"
#include "plinth_test_util.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::Bytes;

// One term's coders and the segment bytes they go into.
struct Term {
  Term() : freqs(1024, 9), locs(1024, 9), w(&sink) {}
  std::vector<uint8_t> out;
  VectorSink sink{&out};
  ChunkedIntCoder freqs;
  ChunkedIntCoder locs;
  CountHashWriter w;
  PostingsWriter writer;
  std::vector<uint32_t> postings;

  Result<uint64_t> Write(const std::optional<OneHit>& one_hit = std::nullopt) {
    freqs.Close();
    locs.Close();
    return writer.Write(postings, freqs, locs, one_hit, &w);
  }
};

TEST(PostingsWriter, StreamsThenRecordWithPortableBitmap) {
  Term t;
  // The frequency stream starts at the writer's count, not at 0.
  ASSERT_TRUE(t.w.WriteAll(Bytes("prefix")));
  t.postings.push_back(3);
  t.freqs.Add(3, {2 * 2 + 1, 7});                 // freq 2, has locations, normBits 7
  t.locs.Add(3, {10, 1, 1, 0, 2, 0, 1, 2, 3, 5, 0});  // 10 bytes: two locations of field 1
  auto offset = t.Write();
  ASSERT_TRUE(offset) << offset.error().message();

  const std::vector<uint8_t> freq_stream = {0x01, 0x02, 0x05, 0x07};
  const std::vector<uint8_t> loc_stream = {0x01, 0x0B, 0x0A, 1, 1, 0, 2, 0, 1, 2, 3, 5, 0};
  const std::vector<uint8_t> bitmap = {0x3A, 0x30, 0, 0,  // cookie of the portable form without runs
                                       0x01, 0, 0, 0,     // one container
                                       0, 0, 0, 0,        // key 0, cardinality - 1
                                       0x10, 0, 0, 0,     // container offset
                                       0x03, 0};          // document 3
  std::vector<uint8_t> want = Bytes("prefix");
  want.insert(want.end(), freq_stream.begin(), freq_stream.end());
  want.insert(want.end(), loc_stream.begin(), loc_stream.end());
  EXPECT_EQ(*offset, want.size());
  want.insert(want.end(), {6, 10, static_cast<uint8_t>(bitmap.size())});
  want.insert(want.end(), bitmap.begin(), bitmap.end());
  EXPECT_EQ(t.out, want);
}

TEST(PostingsWriter, RecordReadsBack) {
  Term t;
  // Streams never start at 0 in a segment (stored records come first), and
  // offset 0 means "no stream".
  ASSERT_TRUE(t.w.WriteAll(Bytes("stored")));
  for (uint32_t d : {0u, 4u, 9u}) {
    t.postings.push_back(d);
    // Frequency d, no locations; a frequency of 0 has no norm.
    if (d == 0) {
      t.freqs.Add(d, {0});
    } else {
      t.freqs.Add(d, {d * 2, 100 + d});
    }
  }
  auto offset = t.Write();
  ASSERT_TRUE(offset);

  ByteReader r = *ByteReader::At(t.out, *offset);
  const uint64_t freq_offset = *r.Uvarint();
  EXPECT_EQ(*r.Uvarint(), 0u) << "a term without locations has no location stream";
  auto bitmap = *r.Bytes(*r.Uvarint());
  EXPECT_TRUE(r.AtEnd());
  const Roaring back = Roaring::readSafe(reinterpret_cast<const char*>(bitmap.data()), bitmap.size());
  EXPECT_EQ(back, Roaring(t.postings.size(), t.postings.data()));

  ChunkedIntDecoder freqs;
  ASSERT_TRUE(freqs.Reset(t.out, freq_offset));
  auto bytes = freqs.Chunk(0);
  ASSERT_TRUE(bytes);
  ByteReader chunk(*bytes);
  for (uint64_t d : {0u, 4u, 9u}) {
    auto a = chunk.Uvarint();
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, d * 2);
    if (d != 0) {
      auto norm = chunk.Uvarint();
      ASSERT_TRUE(norm);
      EXPECT_EQ(*norm, 100 + d);
    }
  }
  EXPECT_TRUE(chunk.AtEnd());
}

TEST(PostingsWriter, EmptyAndOneHitTermsWriteNothing) {
  {
    Term t;
    auto v = t.Write();
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, 0u);
    EXPECT_EQ(t.w.Count(), 0u);
  }
  {
    Term t;
    t.postings.push_back(5);
    t.freqs.Add(5, {2, 7});
    auto v = t.Write(OneHit{5, 7});
    ASSERT_TRUE(v);
    EXPECT_EQ(*v, 0x8000000380000005u);
    EXPECT_EQ(t.w.Count(), 0u);
  }
  // Two documents, or one beyond 31 bits: a record after all.
  for (uint32_t second : {6u, 0x80000000u}) {
    Term t;
    t.freqs.SetChunkSize(0x100000000, 0xFFFFFFFF);
    if (second == 6) t.postings.push_back(5);
    t.postings.push_back(second);
    t.freqs.Add(second, {2, 7});
    auto v = t.Write(OneHit{second == 6 ? 5u : second, 7});
    ASSERT_TRUE(v);
    EXPECT_FALSE(IsOneHit(*v)) << second;
    EXPECT_GT(t.w.Count(), 0u);
  }
}

}  // namespace
}  // namespace nimbo::plinth::v15

namespace nimbo::plinth::v15 {
namespace {

// Our serialization must be byte for byte what the bitmap library writes
// for the same set, so that segments do not depend on who wrote them.
TEST(PortableBitmap, SameBytesAsTheLibrary) {
  std::mt19937 rng(11);
  const std::vector<std::vector<uint32_t>> sets = [&] {
    std::vector<std::vector<uint32_t>> out;
    out.push_back({0});
    out.push_back({65535, 65536, 0xFFFFFFFFu});
    std::vector<uint32_t> dense(5000);  // one bitmap container
    for (uint32_t i = 0; i < 5000; ++i) dense[i] = 7 * i;
    out.push_back(dense);
    std::vector<uint32_t> exactly(4096);  // the largest array container
    for (uint32_t i = 0; i < 4096; ++i) exactly[i] = 70000 + 3 * i;
    out.push_back(exactly);
    for (int n : {10, 300, 20000}) {
      std::set<uint32_t> s;
      while (s.size() < static_cast<size_t>(n)) s.insert(rng() % 400000);
      out.emplace_back(s.begin(), s.end());
    }
    return out;
  }();
  for (const auto& docs : sets) {
    Roaring r(docs.size(), docs.data());
    std::vector<char> want(r.getSizeInBytes(true));
    want.resize(r.write(want.data(), true));
    // Appended after bytes already there, which stay as they were.
    std::vector<uint8_t> got = {0xAA, 0xBB};
    AppendPortableBitmap(docs, &got);
    EXPECT_EQ(PortableBitmapSize(docs), got.size() - 2) << docs.size() << " documents";
    EXPECT_EQ((std::vector<uint8_t>{0xAA, 0xBB}), std::vector<uint8_t>(got.begin(), got.begin() + 2));
    EXPECT_EQ(std::vector<uint8_t>(want.begin(), want.end()), std::vector<uint8_t>(got.begin() + 2, got.end()))
        << docs.size() << " documents";
  }
}

}  // namespace
}  // namespace nimbo::plinth::v15
