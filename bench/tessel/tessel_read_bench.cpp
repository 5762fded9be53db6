// Reading a snapshot of several in-memory segments: opening a term reader
// (with and without the recycled state of an earlier one), walking a term's
// postings across the segments, opening and walking a merged field
// dictionary, and rebuilding doc values of a field indexed without them.
//
// The argument is the number of segments, of 2,000 documents each.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "analysis/analyzer.h"
#include "analysis/tokenizer/character_run_tokenizer.h"
#include "document/field_list_document.h"
#include "document/text_field.h"
#include "index/tessel/index_snapshot.h"
#include "index/tessel/index_snapshot_reader.h"
#include "index/tessel/internal_id.h"
#include "plinth/v15/plugin.h"

namespace {

using namespace nimbo;

constexpr int kDocsPerSegment = 2000;
constexpr int kVocabulary = 500;
constexpr int kWordsPerDoc = 12;

struct Fixture {
  std::shared_ptr<tessel::EngineShared> shared = std::make_shared<tessel::EngineShared>();
  std::shared_ptr<tessel::IndexSnapshot> snapshot;
};

// A snapshot of `segments` segments whose "body" holds words w0 .. w499,
// the low ones far more common; the engine's root unless `root` is false.
Fixture MakeFixture(int segments, bool root = true) {
  static const auto kWhitespace = std::make_shared<const analysis::Analyzer>(
      std::vector<std::shared_ptr<const analysis::CharFilter>>{},
      std::make_shared<analysis::tokenizer::CharacterRunTokenizer>(analysis::tokenizer::IsNotSpace),
      std::vector<std::shared_ptr<const analysis::TokenFilter>>{});
  plinth::v15::PlinthPlugin plugin;
  std::mt19937 rng(7);
  Fixture fixture;
  std::vector<std::shared_ptr<const tessel::SegmentSnapshot>> built;
  for (int s = 0; s < segments; ++s) {
    std::vector<std::unique_ptr<document::FieldListDocument>> docs;
    std::vector<analysed::Document*> pointers;
    for (int i = 0; i < kDocsPerSegment; ++i) {
      std::string text;
      for (int w = 0; w < kWordsPerDoc; ++w) {
        const int word = static_cast<int>(rng() % kVocabulary) % (1 + static_cast<int>(rng() % kVocabulary));
        text += "w" + std::to_string(word) + " ";
      }
      auto doc = std::make_unique<document::FieldListDocument>(std::to_string(s * kDocsPerSegment + i));
      doc->AddField(std::make_unique<document::TextField>("body", std::vector<uint64_t>{}, text,
                                                          analysed::FieldIndexingOptions(3), kWhitespace));
      doc->AddIDField();
      doc->VisitFields([](analysed::Field& field) { field.Analyze(); });
      pointers.push_back(doc.get());
      docs.push_back(std::move(doc));
    }
    auto segment = plugin.New(pointers);
    if (!segment) std::abort();
    built.push_back(std::make_shared<tessel::SegmentSnapshot>(s, segment->segment, nullptr,
                                                              std::make_shared<tessel::CachedDocs>(), "bench"));
  }
  if (root) fixture.shared->rootEpoch = 1;
  fixture.snapshot = tessel::IndexSnapshot::Make(fixture.shared, std::move(built), nullptr, 1, "bench");
  return fixture;
}

void OpenTermReader(benchmark::State& state, bool root) {
  Fixture fixture = MakeFixture(static_cast<int>(state.range(0)), root);
  tessel::IndexSnapshotReader reader(fixture.snapshot);
  for (auto _ : state) {
    auto terms = reader.TermFieldReader("w42", "body", true, true, false);
    benchmark::DoNotOptimize((*terms)->Count());
    (void)(*terms)->Close();
  }
}

// While the snapshot is the root, a closed reader's dictionaries, lists and
// iterators serve the next one.
void BM_TermReaderOpenRecycled(benchmark::State& state) { OpenTermReader(state, true); }
void BM_TermReaderOpenFresh(benchmark::State& state) { OpenTermReader(state, false); }

void BM_TermReaderWalk(benchmark::State& state) {
  Fixture fixture = MakeFixture(static_cast<int>(state.range(0)));
  tessel::IndexSnapshotReader reader(fixture.snapshot);
  uint64_t postings = 0;
  for (auto _ : state) {
    auto terms = *reader.TermFieldReader("w1", "body", true, true, false);
    for (terms->SeekToFirst(); terms->Valid(); terms->Next()) ++postings;
    (void)terms->Close();
  }
  state.SetItemsProcessed(static_cast<int64_t>(postings));
}

void BM_FieldDictOpen(benchmark::State& state) {
  Fixture fixture = MakeFixture(static_cast<int>(state.range(0)));
  tessel::IndexSnapshotReader reader(fixture.snapshot);
  for (auto _ : state) {
    auto dict = *reader.FieldDictPrefix("body", "w42");
    dict->SeekToFirst();
    benchmark::DoNotOptimize(dict->Valid());
  }
}

void BM_FieldDictWalk(benchmark::State& state) {
  Fixture fixture = MakeFixture(static_cast<int>(state.range(0)));
  tessel::IndexSnapshotReader reader(fixture.snapshot);
  uint64_t terms = 0;
  for (auto _ : state) {
    auto dict = *reader.FieldDictAll("body");
    for (dict->SeekToFirst(); dict->Valid(); dict->Next()) ++terms;
  }
  state.SetItemsProcessed(static_cast<int64_t>(terms));
}

// The first visit of each segment rebuilds "body" from its postings.
void BM_DocValuesRebuild(benchmark::State& state) {
  const int segments = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Fixture fixture = MakeFixture(segments);
    tessel::IndexSnapshotReader reader(fixture.snapshot);
    auto values = *reader.DocValueReader({"body"});
    state.ResumeTiming();
    for (int s = 0; s < segments; ++s) {
      (void)values->VisitDocValues(tessel::InternalIDOf(static_cast<uint64_t>(s) * kDocsPerSegment),
                                   [](std::string_view, std::string_view) {});
    }
  }
  state.SetItemsProcessed(state.iterations() * segments * kDocsPerSegment);
}

BENCHMARK(BM_TermReaderOpenRecycled)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_TermReaderOpenFresh)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_TermReaderWalk)->Arg(1)->Arg(8);
BENCHMARK(BM_FieldDictOpen)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(BM_FieldDictWalk)->Arg(1)->Arg(8);
BENCHMARK(BM_DocValuesRebuild)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
