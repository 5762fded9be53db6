// The merge's straight-through postings reader, checked against the
// searching reader (bitmap and chunk lookups) on every term of segments
// with all kinds of lists: 1-hit values, single- and multi-chunk streams,
// with and without locations; and its runs of entries against its
// postings one by one.

#include "plinth/v15/raw_postings_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "corpus.h"
#include "plinth/v15/memory_segment.h"
#include "plinth/v15/one_hit.h"
#include "plinth/v15/posting_entries.h"
#include "plinth/v15/postings_record.h"
#include "plinth/v15/segment_base.h"
#include "segment_fixture.h"
#include "weft/fst_iterator.h"

namespace nimbo::plinth::v15 {
namespace {

class RawPostingsReaderTest : public testing::SegmentFixture {
 protected:
  // Reads every term of `seg` both ways and compares; returns how many
  // terms were 1-hit values, so callers can tell what they covered.
  int ExpectAgreesWithSearching(segment::Segment& seg) {
    auto& base = dynamic_cast<SegmentBase&>(seg);
    RawPostingsReader raw;  // one reader across all terms, as a merge uses it
    std::unique_ptr<segment::PostingsList> list;
    std::unique_ptr<segment::PostingsIterator> it;
    std::vector<LocationValue> locs;
    std::vector<uint64_t> positions;
    int one_hits = 0;
    for (uint64_t field = 0; field < base.Fields().size(); ++field) {
      auto fst = base.FieldFst(field);
      EXPECT_TRUE(fst);
      if (!fst || *fst == nullptr) continue;
      auto dict = seg.Dictionary(base.Fields()[field]);
      EXPECT_TRUE(dict);
      weft::FSTIterator terms;
      terms.Reset(**fst, "", "", nullptr);
      for (terms.SeekToFirst(); terms.Valid(); terms.Next()) {
        const std::string term(terms.key());
        const uint64_t value = terms.value();
        SCOPED_TRACE(base.Fields()[field] + "/" + term);
        one_hits += IsOneHit(value) ? 1 : 0;
        EXPECT_TRUE(raw.Reset(base.mem(), base.Count(), value));

        auto l = (*dict)->PostingsList(term, nullptr, std::move(list));
        EXPECT_TRUE(l);
        list = std::move(*l);
        auto i = list->Iterator(true, true, true, std::move(it));
        EXPECT_TRUE(i);
        it = std::move(*i);
        std::vector<uint32_t> numbers;
        // Every posting's entry bytes, to check the runs against below.
        std::vector<std::vector<uint8_t>> freq_entries, loc_entries;
        std::vector<std::pair<uint64_t, uint64_t>> freq_norms;
        it->SeekToFirst();
        raw.SeekToFirst();
        for (;; it->Next(), raw.Next()) {
          EXPECT_TRUE(it->status() && raw.status());
          if (!it->status() || !raw.status()) return one_hits;
          EXPECT_EQ(it->Valid(), raw.Valid());
          if (!it->Valid() || !raw.Valid()) break;
          const segment::Posting& w = it->posting();
          const RawPostingsReader::Posting& g = raw.posting();
          numbers.push_back(g.number);
          freq_entries.emplace_back(g.freqBytes.begin(), g.freqBytes.end());
          loc_entries.emplace_back(g.locBytes.begin(), g.locBytes.end());
          freq_norms.emplace_back(g.frequency, g.normBits);
          EXPECT_EQ(g.number, w.Number());
          EXPECT_EQ(g.frequency, w.Frequency());
          EXPECT_EQ(g.normBits, w.NormUint64());
          // The entry bytes hold exactly one entry each, saying the same.
          ByteReader freq(g.freqBytes);
          auto entry = ReadFreqNormEntry(&freq);
          EXPECT_TRUE(entry && freq.AtEnd());
          EXPECT_EQ(entry->freq, w.Frequency());
          EXPECT_EQ(entry->normBits, w.NormUint64());
          EXPECT_EQ(entry->hasLocations, !g.locBytes.empty());
          locs.clear();
          if (!g.locBytes.empty()) {
            ByteReader loc(g.locBytes);
            EXPECT_TRUE(ReadLocationEntry(&loc, &locs, &positions));
            EXPECT_TRUE(loc.AtEnd());
          }
          EXPECT_EQ(locs.size(), w.Locations().size());
          for (size_t k = 0; k < std::min(locs.size(), w.Locations().size()); ++k) {
            const segment::Location& wl = w.Locations()[k];
            EXPECT_EQ(base.Fields()[locs[k].field], wl.Field());
            EXPECT_EQ(locs[k].pos, wl.Pos());
            EXPECT_EQ(locs[k].start, wl.Start());
            EXPECT_EQ(locs[k].end, wl.End());
            EXPECT_EQ(std::vector<uint64_t>(positions.begin() + locs[k].arrayBegin,
                                            positions.begin() + locs[k].arrayEnd),
                      std::vector<uint64_t>(wl.ArrayPositions().begin(), wl.ArrayPositions().end()));
          }
        }
        EXPECT_EQ(std::vector<uint32_t>(raw.Docs().begin(), raw.Docs().end()), numbers);

        // Runs of 1, 2, 3, 1, ... documents hold the same entries back to back.
        EXPECT_TRUE(raw.Reset(base.mem(), base.Count(), value));
        for (size_t at = 0, len = 1; at < numbers.size(); at += len, len = len % 3 + 1) {
          len = std::min(len, numbers.size() - at);
          auto run = raw.NextEntries(len);
          EXPECT_TRUE(run) << run.error().message();
          if (!run) return one_hits;
          std::vector<uint8_t> freqs, locations;
          for (size_t k = at; k < at + len; ++k) {
            freqs.insert(freqs.end(), freq_entries[k].begin(), freq_entries[k].end());
            locations.insert(locations.end(), loc_entries[k].begin(), loc_entries[k].end());
          }
          EXPECT_EQ(std::vector<uint8_t>(run->freqBytes.begin(), run->freqBytes.end()), freqs);
          EXPECT_EQ(std::vector<uint8_t>(run->locBytes.begin(), run->locBytes.end()), locations);
          EXPECT_EQ(std::make_pair(run->lastFrequency, run->lastNormBits), freq_norms[at + len - 1]);
        }
      }
      EXPECT_TRUE(terms.status());
    }
    return one_hits;
  }
};

TEST_F(RawPostingsReaderTest, AgreesWithSearchingOnBuiltAndMergedSegments) {
  // 1500 documents: the densest terms span two chunks.
  testing::Docs kinds = testing::KindsCorpus(), dense = testing::DenseCorpus(1500), small = testing::DenseCorpus(40);
  auto a = Build(kinds), b = Build(dense), c = Build(small);
  for (auto* seg : {a.get(), b.get(), c.get()}) ExpectAgreesWithSearching(*seg);

  // Only merged segments hold 1-hit values.
  std::vector<std::shared_ptr<segment::Segment>> inputs{b, c};
  Roaring drops;
  drops.addRange(1, 1500);
  std::vector<const Roaring*> drop_lists{&drops, nullptr};
  auto merged = plugin_.Merge(inputs, drop_lists, File("m.seg"), {}, nullptr);
  ASSERT_TRUE(merged) << merged.error().message();
  auto opened = plugin_.Open(File("m.seg"));
  ASSERT_TRUE(opened);
  EXPECT_GT(ExpectAgreesWithSearching(**opened), 0);
}

TEST_F(RawPostingsReaderTest, RefusesDocumentsBeyondTheSegment) {
  testing::Docs dense = testing::DenseCorpus(40);
  auto seg = Build(dense);
  auto& base = dynamic_cast<SegmentBase&>(*seg);
  RawPostingsReader raw;

  auto one_hit = EncodeOneHit(7, 3);
  ASSERT_TRUE(one_hit);
  EXPECT_TRUE(raw.Reset(base.mem(), 8, *one_hit));
  EXPECT_FALSE(raw.Reset(base.mem(), 7, *one_hit));

  // "all" is in every document: a segment said to be one shorter has a
  // document too many.
  auto fst = base.FieldFst(base.FieldNumberPlusOne("body") - 1);
  ASSERT_TRUE(fst && *fst);
  auto all = (*fst)->Get("all");
  ASSERT_TRUE(all && *all);
  EXPECT_TRUE(raw.Reset(base.mem(), 40, **all));
  EXPECT_EQ(raw.Docs().size(), 40u);
  EXPECT_FALSE(raw.Reset(base.mem(), 39, **all));
}

TEST_F(RawPostingsReaderTest, EntriesRunningPastTheirStreamAreErrors) {
  testing::Docs dense = testing::DenseCorpus(40);
  auto seg = Build(dense);
  auto& base = dynamic_cast<SegmentBase&>(*seg);
  auto fst = base.FieldFst(base.FieldNumberPlusOne("body") - 1);
  ASSERT_TRUE(fst && *fst);
  auto all = (*fst)->Get("all");
  ASSERT_TRUE(all && *all);
  auto record = ReadPostingsRecord(base.mem(), **all);
  ASSERT_TRUE(record);
  // The frequency stream ends where the location stream (or the record)
  // begins; its last byte, the last document's norm, made to announce one
  // more byte, runs the final entry past the stream.
  std::vector<uint8_t> bytes(base.mem().begin(), base.mem().end());
  const uint64_t freq_end = record->locOffset != 0 ? record->locOffset : **all;
  bytes[freq_end - 1] |= 0x80;

  RawPostingsReader raw;
  ASSERT_TRUE(raw.Reset(bytes, 40, **all));
  auto run = raw.NextEntries(40);
  ASSERT_FALSE(run);
  EXPECT_NE(run.error().message().find("error reading"), std::string::npos) << run.error().message();

  // Runs that stop before the damage read; the one reaching it fails.
  ASSERT_TRUE(raw.Reset(bytes, 40, **all));
  EXPECT_TRUE(raw.NextEntries(39));
  EXPECT_FALSE(raw.NextEntries(1));

  // Walked one by one, the damage ends the walk on the last document with
  // the error in status(), until a Reset starts over.
  ASSERT_TRUE(raw.Reset(bytes, 40, **all));
  int walked = 0;
  for (raw.SeekToFirst(); raw.Valid(); raw.Next()) ++walked;
  EXPECT_EQ(walked, 39);
  ASSERT_FALSE(raw.status());
  EXPECT_NE(raw.status().error().message().find("error reading"), std::string::npos)
      << raw.status().error().message();
  ASSERT_TRUE(raw.Reset(base.mem(), 40, **all));
  walked = 0;
  for (raw.SeekToFirst(); raw.Valid(); raw.Next()) ++walked;
  EXPECT_EQ(walked, 40);
  EXPECT_TRUE(raw.status());

  // The searching iterator over the same bytes stops the same way, for good.
  std::vector<uint64_t> dict_locs;
  for (uint64_t f = 0; f < base.Fields().size(); ++f) dict_locs.push_back(base.DictLocation(f));
  auto damaged = MemorySegment::InitSegmentBase(bytes, 0, base.layout(), base.Fields(), dict_locs);
  ASSERT_TRUE(damaged) << damaged.error().message();
  auto dict = (*damaged)->Dictionary("body");
  ASSERT_TRUE(dict);
  auto list = (*dict)->PostingsList("all", nullptr, nullptr);
  ASSERT_TRUE(list);
  auto it = (*list)->Iterator(true, true, false, nullptr);
  ASSERT_TRUE(it);
  walked = 0;
  for ((*it)->SeekToFirst(); (*it)->Valid(); (*it)->Next()) ++walked;
  EXPECT_EQ(walked, 39);
  EXPECT_FALSE((*it)->status());
  (*it)->Seek(0);
  EXPECT_FALSE((*it)->Valid());
  EXPECT_FALSE((*it)->status());
}

}  // namespace
}  // namespace nimbo::plinth::v15
