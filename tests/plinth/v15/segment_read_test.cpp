// Reading: Seek across chunks with and without exclusions, the
// contract's edge answers, and files that are not (or no longer) valid
// segments.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "corpus.h"
#include "fake_document.h"
#include "plinth/v15/encoding.h"
#include "plinth/v15/file_segment.h"
#include "plinth/v15/footer.h"
#include "plinth/v15/plugin.h"
#include "plinth/v15/segment_base.h"
#include "segment_fixture.h"
#include "segment_model.h"
#include "util/file_io.h"

namespace nimbo::plinth::v15 {
namespace {

using testing::Docs;
using testing::ExpPosting;
using testing::FakeDocument;
using testing::FieldDef;
using testing::Model;

using SegmentReadTest = testing::SegmentFixture;

// Expected answer of Seek(target): the first live document at or after
// it.
const std::pair<const uint64_t, ExpPosting>* Expected(const std::map<uint64_t, ExpPosting>& docs, uint64_t target,
                                                      const Roaring* excluded) {
  for (auto it = docs.lower_bound(target); it != docs.end(); ++it) {
    if (excluded == nullptr || !excluded->contains(static_cast<uint32_t>(it->first))) return &*it;
  }
  return nullptr;
}

TEST_F(SegmentReadTest, SeekMatchesTheModelAcrossChunksAndExclusions) {
  Docs docs = testing::DenseCorpus(5000);
  const Model model = testing::ModelOf(docs);
  auto seg = Build(docs);
  ASSERT_NE(seg, nullptr);
  auto dict = seg->Dictionary("body");
  ASSERT_TRUE(dict);

  Roaring excluded;
  std::mt19937 rng(7);
  for (int i = 0; i < 900; ++i) excluded.add(rng() % 5000);
  // A run of excluded documents at the start of a chunk and before a
  // target inside it.
  excluded.addRange(1000, 1010);

  std::unique_ptr<segment::PostingsList> list;
  std::unique_ptr<segment::PostingsIterator> it;
  for (const char* term : {"all", "even", "rare", "k3"}) {
    const auto& want = model.postings.at("body").at(term);
    for (const Roaring* ex : {static_cast<const Roaring*>(nullptr), static_cast<const Roaring*>(&excluded)}) {
      for (bool locs : {false, true}) {
        SCOPED_TRACE(std::string(term) + (ex ? " with exclusions" : "") + (locs ? " with locations" : ""));
        auto l = (*dict)->PostingsList(term, ex, std::move(list));
        ASSERT_TRUE(l);
        list = std::move(*l);
        auto i = list->Iterator(true, true, locs, std::move(it));
        ASSERT_TRUE(i);
        it = std::move(*i);
        // Mixed Next and Seek with growing targets, some inside the
        // current chunk, some far ahead, some at or behind the posting the
        // iterator stands on (which leave it there).
        uint64_t target = 0;
        uint64_t last = 0;
        bool first = true;
        for (int step = 0; step < 400; ++step) {
          const bool use_next = step % 3 == 0;
          const bool behind = !first && !use_next && step % 5 == 1;
          const uint64_t jump = step % 7 == 0 ? 900 : rng() % 40;
          target = use_next ? (first ? 0 : last + 1) : std::max<uint64_t>(target + jump, first ? 0 : last + 1);
          if (behind) target = last - std::min<uint64_t>(last, rng() % 3);
          const auto* exp = Expected(want, behind ? last : target, ex);
          if (use_next) {
            first ? it->SeekToFirst() : it->Next();
          } else {
            it->Seek(target);
          }
          ASSERT_TRUE(it->status()) << it->status().error().message();
          if (exp == nullptr) {
            EXPECT_FALSE(it->Valid());
            break;
          }
          ASSERT_TRUE(it->Valid()) << "target " << target;
          const segment::Posting& got = it->posting();
          ASSERT_EQ(got.Number(), exp->first) << "target " << target;
          EXPECT_EQ(got.Frequency(), exp->second.freq);
          EXPECT_EQ(got.NormUint64(), exp->second.normBits);
          EXPECT_EQ(got.Locations().size(), locs ? exp->second.locs.size() : 0u);
          last = exp->first;
          first = false;
        }
        // Seeking past the last posting is the end, not an error.
        it->Seek(5000);
        EXPECT_FALSE(it->Valid());
        EXPECT_TRUE(it->status());
      }
    }
  }
}

TEST_F(SegmentReadTest, ReplacedDocumentSetIsWhatTheIteratorReturns) {
  Docs docs = testing::DenseCorpus(3000);
  const Model model = testing::ModelOf(docs);
  auto seg = Build(docs);
  auto dict = seg->Dictionary("body");
  ASSERT_TRUE(dict);
  auto list = (*dict)->PostingsList("even", nullptr, nullptr);
  ASSERT_TRUE(list);
  auto it = (*list)->Iterator(true, true, true, nullptr);
  ASSERT_TRUE(it);
  // Move past the start first, then narrow the set to documents that are
  // partly behind the position reached.
  (*it)->Seek(2500);
  ASSERT_TRUE((*it)->Valid());
  auto& opt = dynamic_cast<segment::OptimizablePostingsIterator&>(**it);
  EXPECT_EQ(opt.ActualBitmap().cardinality(), 1500u);
  opt.ReplaceActual(Roaring::bitmapOf(4, 4, 1030, 2048, 2998));
  for (uint64_t want : {4u, 1030u, 2048u, 2998u}) {
    (*it)->Next();
    ASSERT_TRUE((*it)->Valid()) << want;
    const segment::Posting& p = (*it)->posting();
    EXPECT_EQ(p.Number(), want);
    EXPECT_EQ(p.Frequency(), model.postings.at("body").at("even").at(want).freq);
    EXPECT_EQ(p.Locations().size(), 0u);
  }
  (*it)->Next();
  EXPECT_FALSE((*it)->Valid());
  EXPECT_TRUE((*it)->status());
}

TEST_F(SegmentReadTest, EdgeAnswersOfTheContract) {
  Docs docs = testing::KindsCorpus();
  auto seg = Build(docs);
  ASSERT_NE(seg, nullptr);

  // Absent term, unknown field: empty lists that iterate nothing.
  for (const char* field : {"title", "no-such-field"}) {
    auto dict = seg->Dictionary(field);
    ASSERT_TRUE(dict);
    auto list = (*dict)->PostingsList("absent", nullptr, nullptr);
    ASSERT_TRUE(list);
    EXPECT_EQ((*list)->Count(), 0u);
    auto it = (*list)->Iterator(true, true, true, nullptr);
    ASSERT_TRUE(it);
    (*it)->SeekToFirst();
    EXPECT_FALSE((*it)->Valid());
    EXPECT_TRUE((*it)->status());
    auto contains = (*dict)->Contains("absent");
    ASSERT_TRUE(contains);
    EXPECT_FALSE(*contains);
  }
  auto dict = seg->Dictionary("title");
  auto contains = (*dict)->Contains("hello");
  ASSERT_TRUE(contains);
  EXPECT_TRUE(*contains);

  // A visitor that stops at "_id" sees nothing else.
  int visits = 0;
  ASSERT_TRUE(seg->VisitStoredFields(0, [&](std::string_view, char, std::span<const uint8_t>,
                                            std::span<const uint64_t>) {
    ++visits;
    return false;
  }));
  EXPECT_EQ(visits, 1);
  ASSERT_TRUE(seg->VisitStoredFields(99, [&](std::string_view, char, std::span<const uint8_t>,
                                             std::span<const uint64_t>) {
    ++visits;
    return true;
  }));
  EXPECT_EQ(visits, 1);

  // IDs past the largest stored one are skipped; the others still found.
  std::vector<std::string> ids{"zzz", "d", "a", "nope"};
  auto numbers = seg->DocNumbers(ids);
  ASSERT_TRUE(numbers);
  EXPECT_EQ(*numbers, Roaring::bitmapOf(2, 0, 3));

  auto dv = dynamic_cast<segment::DocValueVisitable&>(*seg).VisitableDocValueFields();
  ASSERT_TRUE(dv);
  EXPECT_EQ(*dv, (std::vector<std::string>{"count", "when"}));
}

TEST_F(SegmentReadTest, LayoutOfTheSmallestSegments) {
  // One document, only "_id": metadata of one uvarint, an empty Snappy
  // block, and a one-term "_id" dictionary.
  Docs one;
  one.push_back(std::make_unique<FakeDocument>("id7", std::vector<FieldDef>{}));
  auto seg = Build(one);
  const auto mem = static_cast<SegmentBase&>(*seg).mem();
  ASSERT_GE(mem.size(), 7u);
  EXPECT_EQ(std::vector<uint8_t>(mem.begin(), mem.begin() + 7),
            (std::vector<uint8_t>{1, 4, 3, 'i', 'd', '7', 0}));
  auto dict = seg->Dictionary("_id");
  weft::AlwaysMatch all;
  auto terms = (*dict)->AutomatonIterator(all, "", "");
  terms->SeekToFirst();
  ASSERT_TRUE(terms->Valid());
  EXPECT_EQ(terms->entry().Term, "id7");
  terms->Next();
  EXPECT_FALSE(terms->Valid());
  EXPECT_TRUE(terms->status());

  // No documents: field records, field index and footer only.
  auto empty = Build(Docs{});
  const auto& base = static_cast<SegmentBase&>(*empty);
  EXPECT_EQ(base.layout().docValueOffset, 0u);
  EXPECT_EQ(base.layout().fieldsIndexOffset, base.mem().size() - 8);
  EXPECT_EQ(base.DictLocation(0), 0u);
}

TEST_F(SegmentReadTest, DictionaryOrdersTermsByUnsignedBytesBeyondTheirFirstEight) {
  // Terms that tie on their first eight bytes, prefixes of each other,
  // zero bytes against the end of a term, and bytes above 0x7F.
  const std::vector<std::string> terms{"abcdefgh",          "abcdefghi",        std::string("abcdefgh\0", 9),
                                       "abcdefgh\x80",      "abcdefgh\x01z",     "a",
                                       std::string("a\0", 2), "a\x01",            "\xff",
                                       "\x80" "abc",           "b",                "abcdefgg\xff\xff",
                                       "zzzzzzzzzzzzzzzz",  "zzzzzzzzzzzzzzzy", ""};
  FieldDef field;
  field.name = "body";
  field.options = testing::kIndexed;
  for (const std::string& t : terms) {
    testing::TermDef def;
    def.term = t;
    field.terms.push_back(def);
  }
  Docs docs;
  docs.push_back(std::make_unique<FakeDocument>("d", std::vector<FieldDef>{field}));
  auto seg = Build(docs);
  auto dict = seg->Dictionary("body");
  ASSERT_TRUE(dict);
  weft::AlwaysMatch all;
  auto it = (*dict)->AutomatonIterator(all, "", "");
  std::vector<std::string> got;
  for (it->SeekToFirst(); it->Valid(); it->Next()) got.emplace_back(it->entry().Term);
  EXPECT_TRUE(it->status());
  std::vector<std::string> want = terms;
  std::sort(want.begin(), want.end());  // std::string orders bytes as unsigned
  EXPECT_EQ(got, want);
}

TEST_F(SegmentReadTest, DocValueAreaStartsWithEmptyChunksBeforeTheFirstValue) {
  Docs docs;
  for (int i = 0; i <= 2048; ++i) {
    std::vector<FieldDef> fields;
    if (i == 2048) fields.push_back({"dv", testing::kIndexed | testing::kDocValues, 't', "", {}, 1, {{"v", 1, {}}}});
    docs.push_back(std::make_unique<FakeDocument>(std::to_string(i), fields));
  }
  auto seg = Build(docs);
  const auto& base = static_cast<SegmentBase&>(*seg);
  // The doc-value index: "_id" absent, then "dv".
  const auto mem = base.mem();
  size_t pos = base.layout().docValueOffset;
  auto uvarint = [&] {
    uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t b = mem[pos++];
      v |= uint64_t{b & 0x7Fu} << shift;
      if (b < 0x80) return v;
    }
  };
  EXPECT_EQ(uvarint(), kAbsent);
  EXPECT_EQ(uvarint(), kAbsent);
  const uint64_t start = uvarint();
  const uint64_t end = uvarint();
  EXPECT_EQ(mem[start], 0x00);
  EXPECT_EQ(mem[start + 1], 0x00);
  EXPECT_EQ(DecodeU64(mem.data() + end - 8), 3u);  // chunks 0, 1 and 2
  const uint64_t offsets_len = DecodeU64(mem.data() + end - 16);
  pos = end - 16 - offsets_len;
  EXPECT_EQ(uvarint(), 2u);  // chunk 0: the two bytes
  EXPECT_EQ(uvarint(), 2u);  // chunk 1: nothing
  EXPECT_GT(uvarint(), 2u);  // chunk 2: the value
}

TEST_F(SegmentReadTest, FilesThatAreNotVersion15Segments) {
  Docs docs = testing::KindsCorpus();
  auto seg = Build(docs);
  const std::string path = File("good.seg");
  ASSERT_TRUE(dynamic_cast<segment::UnpersistedSegment&>(*seg).Persist(path));
  auto bytes = ReadFile(path);
  ASSERT_TRUE(bytes);

  auto write = [&](const std::string& name, std::string content) {
    std::ofstream(File(name), std::ios::binary) << content;
    return File(name);
  };

  // Version 14 (the footer's u32 at -8).
  std::string v14 = *bytes;
  v14[v14.size() - 5] = 14;
  auto old = plugin_.Open(write("v14.seg", v14));
  ASSERT_FALSE(old);
  EXPECT_EQ(old.error().message(), "unsupported version 14 != 15");

  auto short_file = plugin_.Open(write("short.seg", bytes->substr(bytes->size() - 20)));
  ASSERT_FALSE(short_file);
  EXPECT_NE(short_file.error().message().find(File("short.seg")), std::string::npos) << short_file.error().message();

  // A truncated file loses its footer: what is left does not end in one.
  auto truncated = plugin_.Open(write("truncated.seg", bytes->substr(0, bytes->size() - 3)));
  ASSERT_FALSE(truncated);

  // Offsets pointing outside the data are refused, naming the file.
  std::string bad_fields = *bytes;
  EncodeU64(bad_fields.size() * 2, reinterpret_cast<uint8_t*>(bad_fields.data()) + bad_fields.size() - 28);
  auto outside = plugin_.Open(write("outside.seg", bad_fields));
  ASSERT_FALSE(outside);
  EXPECT_NE(outside.error().message().find(File("outside.seg")), std::string::npos) << outside.error().message();

  auto missing = plugin_.Open(File("missing.seg"));
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message().find("missing.seg"), std::string::npos);

  // The CRC is kept, not verified on open.
  std::string flipped = *bytes;
  flipped[0] ^= 0x40;
  auto opened = plugin_.Open(write("flipped.seg", flipped));
  ASSERT_TRUE(opened) << opened.error().message();
  EXPECT_FALSE(VerifyCrc(static_cast<FileSegment&>(**opened).Data()));
}

TEST_F(SegmentReadTest, PersistingIntoAMissingDirectoryLeavesNothing) {
  Docs docs = testing::KindsCorpus();
  auto seg = Build(docs);
  const std::string path = File("no/such/dir/x.seg");
  auto status = dynamic_cast<segment::UnpersistedSegment&>(*seg).Persist(path);
  EXPECT_FALSE(status);
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SegmentReadTest, ConcurrentReadersOfOneFileSegment) {
  Docs docs = testing::DenseCorpus(2000);
  const Model model = testing::ModelOf(docs);
  auto seg = Build(docs);
  ASSERT_TRUE(dynamic_cast<segment::UnpersistedSegment&>(*seg).Persist(File("shared.seg")));
  auto opened = plugin_.Open(File("shared.seg"));
  ASSERT_TRUE(opened);
  std::shared_ptr<segment::Segment> file = *opened;
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (const char* field : {"body", "n"}) {
        auto dict = file->Dictionary(field);
        if (!dict) {
          ++mismatches;
          continue;
        }
        for (const auto& [term, want] : model.postings.at(field)) {
          auto list = (*dict)->PostingsList(term, nullptr, nullptr);
          if (!list || (*list)->Count() != want.size()) ++mismatches;
        }
      }
      std::string id;
      for (uint64_t d = t; d < 2000; d += 4) {
        auto got = file->DocID(d);
        if (!got || !*got || **got != model.ids[d]) ++mismatches;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
}

// Whether this process has `path` (canonical) mapped.
bool Mapped(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with(" " + path)) return true;
  }
  return false;
}

// Each holder (a snapshot, a merge) keeps a shared_ptr; the file is mapped
// until the last one goes, and readable through it until then.
TEST_F(SegmentReadTest, AFileSegmentStaysMappedUntilItsLastHolderLetsGo) {
  Docs docs = testing::KindsCorpus();
  const Model model = testing::ModelOf(docs);
  auto built = Build(docs);
  const std::string path = File("held.seg");
  ASSERT_TRUE(dynamic_cast<segment::UnpersistedSegment&>(*built).Persist(path));
  const std::string mapped = std::filesystem::canonical(path).string();
  ASSERT_FALSE(Mapped(mapped));

  auto opened = plugin_.Open(path);
  ASSERT_TRUE(opened) << opened.error().message();
  std::shared_ptr<segment::Segment> first = std::move(*opened);
  std::shared_ptr<segment::Segment> second = first;
  EXPECT_TRUE(Mapped(mapped));
  first.reset();
  EXPECT_TRUE(Mapped(mapped));
  testing::ExpectSegmentMatches(*second, model);
  second.reset();
  EXPECT_FALSE(Mapped(mapped));
}

// Kilobytes of `path`'s mappings resident in this process.
uint64_t ResidentKb(const std::string& path) {
  std::ifstream smaps("/proc/self/smaps");
  uint64_t kb = 0;
  bool inFile = false;
  for (std::string line; std::getline(smaps, line);) {
    if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
      inFile = line.ends_with(" " + path);
    } else if (inFile && line.starts_with("Rss:")) {
      kb += std::stoull(line.substr(4));
    }
  }
  return kb;
}

// A merge lets go of the pages it has read; the segment stays whole for
// everyone else reading it.
TEST_F(SegmentReadTest, ReleasedPagesOfAFileSegmentAreReadAgainWhenNeeded) {
  Docs docs = testing::KindsCorpus();
  const Model model = testing::ModelOf(docs);
  auto built = Build(docs);
  const std::string path = File("released.seg");
  ASSERT_TRUE(dynamic_cast<segment::UnpersistedSegment&>(*built).Persist(path));
  const std::string mapped = std::filesystem::canonical(path).string();
  auto opened = FileSegment::Open(path);
  ASSERT_TRUE(opened) << opened.error().message();
  const FileSegment& segment = **opened;

  testing::ExpectSegmentMatches(**opened, model);
  ASSERT_GT(ResidentKb(mapped), 0u);
  segment.ReleaseResidentPages();
  EXPECT_EQ(ResidentKb(mapped), 0u);
  testing::ExpectSegmentMatches(**opened, model);
  EXPECT_GT(ResidentKb(mapped), 0u);
}

// Only a segment built in memory can be written out; one read from a file
// says where it lives instead.
TEST_F(SegmentReadTest, OnlyInMemorySegmentsAreUnpersisted) {
  Docs docs = testing::KindsCorpus();
  auto built = Build(docs);
  EXPECT_NE(dynamic_cast<segment::UnpersistedSegment*>(built.get()), nullptr);
  EXPECT_EQ(dynamic_cast<segment::PersistedSegment*>(built.get()), nullptr);

  const std::string path = File("persisted.seg");
  ASSERT_TRUE(dynamic_cast<segment::UnpersistedSegment&>(*built).Persist(path));
  auto file = plugin_.Open(path);
  ASSERT_TRUE(file) << file.error().message();
  EXPECT_EQ(dynamic_cast<segment::UnpersistedSegment*>(file->get()), nullptr);
  auto* persisted = dynamic_cast<segment::PersistedSegment*>(file->get());
  ASSERT_NE(persisted, nullptr);
  EXPECT_EQ(persisted->Path(), path);
}

}  // namespace
}  // namespace nimbo::plinth::v15
