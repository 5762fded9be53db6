// libFuzzer target for opening, reading and merging segment files: the
// input is a whole file. Whatever the bytes, opening, every read and a
// merge must end with an answer or an error, never a crash, a read outside
// the mapping or a walk that does not end.
//
// Merges sync their output: point TMPDIR at a memory file system
// (/dev/shm) to keep runs fast.
//
// With NIMBO_PLINTH_SEED_DIR set, start-up first writes a few valid
// segment files there to seed the corpus.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "fake_document.h"
#include "plinth/v15/plugin.h"
#include "weft/automaton.h"

namespace nimbo::plinth::v15 {
namespace {

constexpr int kMaxTerms = 64;
constexpr int kMaxPostings = 2048;
constexpr uint64_t kMaxDocs = 64;

PlinthPlugin& Plugin() {
  static PlinthPlugin plugin;
  return plugin;
}

void WriteSeeds(const std::string& dir) {
  std::filesystem::create_directories(dir);
  const std::vector<testing::Docs> sets = [] {
    std::vector<testing::Docs> out;
    out.push_back(testing::KindsCorpus());
    out.push_back(testing::DenseCorpus(40));
    out.push_back(testing::Docs{});
    return out;
  }();
  int i = 0;
  for (const testing::Docs& docs : sets) {
    auto ptrs = testing::Pointers(docs);
    auto built = Plugin().New(ptrs);
    if (!built) std::abort();
    auto& seg = dynamic_cast<segment::UnpersistedSegment&>(*built->segment);
    if (!seg.Persist(dir + "/seed" + std::to_string(i++))) std::abort();
    // Merged segments hold what built ones never do: 1-hit values.
    const Roaring drops = Roaring::bitmapOf(1, 1);
    std::vector<std::shared_ptr<segment::Segment>> inputs{built->segment};
    std::vector<const Roaring*> drop{&drops};
    if (!Plugin().Merge(inputs, drop, dir + "/seed" + std::to_string(i++), {}, nullptr)) std::abort();
  }
}

// Merges the segment with itself and with a valid segment, in either
// order, with and without drops, and alone: the entry-copying and the
// re-encoding postings paths, the whole-chunk and the value-by-value
// doc-value paths all read it.
void MergeEverything(const std::shared_ptr<segment::Segment>& seg) {
  static const std::string out =
      (std::filesystem::temp_directory_path() / ("plinth-fuzz-merged-" + std::to_string(getpid()))).string();
  static const testing::Docs other_docs = testing::DenseCorpus(3);
  static const std::shared_ptr<segment::Segment> other = [] {
    auto ptrs = testing::Pointers(other_docs);
    auto built = Plugin().New(ptrs);
    if (!built) std::abort();
    return built->segment;
  }();
  const Roaring drops = Roaring::bitmapOf(2, 0, 2);
  struct Merge {
    std::vector<std::shared_ptr<segment::Segment>> inputs;
    std::vector<const Roaring*> drops;
  };
  const Merge merges[] = {
      {{seg}, {}},
      {{seg, seg}, {nullptr, &drops}},
      {{seg, other}, {}},
      {{other, seg}, {&drops, &drops}},
  };
  for (const Merge& m : merges) (void)Plugin().Merge(m.inputs, m.drops, out, {}, nullptr);
}

void ReadEverything(segment::Segment& seg) {
  weft::AlwaysMatch all;
  std::unique_ptr<segment::PostingsList> list;
  std::unique_ptr<segment::PostingsIterator> it;
  Roaring excluded = Roaring::bitmapOf(2, 1, 3);
  for (const std::string& field : seg.Fields()) {
    auto dict = seg.Dictionary(field);
    if (!dict) continue;
    auto terms = (*dict)->AutomatonIterator(all, "", "");
    terms->SeekToFirst();
    for (int t = 0; t < kMaxTerms && terms->Valid(); ++t, terms->Next()) {
      const std::string_view term = terms->entry().Term;
      for (const Roaring* ex : {static_cast<const Roaring*>(nullptr), static_cast<const Roaring*>(&excluded)}) {
        auto l = (*dict)->PostingsList(term, ex, std::move(list));
        if (!l) break;
        list = std::move(*l);
        (void)list->Count();
        auto i = list->Iterator(true, true, true, std::move(it));
        if (!i) break;
        it = std::move(*i);
        it->SeekToFirst();
        for (int p = 0; p < kMaxPostings && it->Valid(); ++p) {
          if (p % 5 == 4) {
            it->Seek(static_cast<uint64_t>(p) * 7);
          } else {
            it->Next();
          }
        }
      }
    }
  }
  const uint64_t docs = std::min<uint64_t>(seg.Count(), kMaxDocs);
  std::vector<std::string> ids;
  for (uint64_t d = 0; d < docs; ++d) {
    (void)seg.VisitStoredFields(d, [](std::string_view, char, std::span<const uint8_t>, std::span<const uint64_t>) {
      return true;
    });
    if (auto id = seg.DocID(d); id && *id) ids.emplace_back(**id);
  }
  (void)seg.DocNumbers(ids);
  auto* dv = dynamic_cast<segment::DocValueVisitable*>(&seg);
  auto fields = dv->VisitableDocValueFields();
  if (!fields) return;
  std::unique_ptr<segment::DocVisitState> state;
  for (uint64_t d = 0; d < docs; ++d) {
    auto next = dv->VisitDocValues(d, *fields, [](std::string_view, std::string_view) {}, std::move(state));
    if (!next) return;
    state = std::move(*next);
  }
}

}  // namespace
}  // namespace nimbo::plinth::v15

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("NIMBO_PLINTH_SEED_DIR")) nimbo::plinth::v15::WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Segments are opened from files: write the input to one first.
  static const std::string path = [] {
    std::string p = (std::filesystem::temp_directory_path() / ("plinth-fuzz-" + std::to_string(getpid()))).string();
    return p;
  }();
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  auto seg = nimbo::plinth::v15::Plugin().Open(path);
  if (seg) {
    nimbo::plinth::v15::ReadEverything(**seg);
    nimbo::plinth::v15::MergeEverything(*seg);
  }
  return 0;
}
