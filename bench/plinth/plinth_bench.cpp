// Segment building, postings iteration and merging.
//
// Building and merging run over documents mapped and analysed beforehand,
// so only the segment work is timed, under two mappings: the default one
// (every string as text with term vectors and doc values, all of it again
// in the catch-all field) and a lean one (term vectors off, keywords for
// the short fields). Build throughput is in bytes of source JSON, merge
// throughput in bytes written. Iteration runs over a term present in every
// one of 1M documents.

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>

#include <boost/json/serialize.hpp>
#include <filesystem>
#include <fmt/core.h>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "analysis/builtins/register_builtins.h"
#include "document/document_walk.h"
#include "document/field_list_document.h"
#include "mapping/index_mapping_impl.h"
#include "plinth/v15/plugin.h"

namespace {

using nimbo::plinth::v15::PlinthPlugin;

// English-like words with a Zipf-like frequency spread.
class Words {
 public:
  // Builds a vocabulary of 20,000 entries, each made of 1 to 4 syllables picked independently from
  // the 20, so the same word can appear at more than one index.
  explicit Words(uint32_t seed) : rng_(seed) {
    static const char* kSyllables[] = {"ta", "re", "in", "on", "er", "an", "st", "lo", "pri", "com",
                                       "ver", "sa", "ment", "ing", "ex", "de", "ra", "ble", "tion", "ly"};
    for (int i = 0; i < 20000; ++i) {
      std::string w;
      int n = 1 + static_cast<int>(rng_() % 4);
      for (int k = 0; k < n; ++k) w += kSyllables[rng_() % 20];
      vocab_.push_back(std::move(w));
    }
  }
  const std::string& Next() {
    // Inverse-power sampling gives a long tail of rare words.
    const double u = std::uniform_real_distribution<double>(0.0, 1.0)(rng_);
    // pow(20000, u) with u uniform in [0, 1) runs from 1 up to just under 20000, which gives an
    // index from 0 to 19998, with index i drawn roughly in proportion to 1/(i+1). Example: u=0.5
    // gives sqrt(20000) ≈ 141.4, so index 140; half of all draws land in the first 141 words.
    const size_t i = static_cast<size_t>(std::pow(vocab_.size(), u)) - 1;
    return vocab_[std::min(i, vocab_.size() - 1)];
  }
  // Words are appended with single spaces until the length reaches `bytes`, so the text can
  // overrun by up to one word.
  std::string Text(size_t bytes) {
    std::string out;
    while (out.size() < bytes) {
      if (!out.empty()) out += ' ';
      out += Next();
    }
    return out;
  }

 private:
  std::mt19937 rng_;
  std::vector<std::string> vocab_;
};

// `docs` owns the documents and `ptrs` points to the same documents in the same order, the form
// the plugin builds from; `sourceBytes` sums each document's serialized JSON.
struct AnalysedBatch {
  std::vector<std::unique_ptr<nimbo::document::FieldListDocument>> docs;
  std::vector<nimbo::analysed::Document*> ptrs;
  size_t sourceBytes = 0;
};

// The default mapping: every string analysed as text with term vectors,
// every field also in the catch-all composite field.
constexpr const char* kDefaultMapping = "{}";
// Term vectors off, no catch-all field, keywords for the short fields.
constexpr const char* kLeanMapping = R"({"default_mapping":{"dynamic":false,"properties":{
  "name":{"fields":[{"type":"text","analyzer":"keyword","index":true,"store":true,"include_in_all":false}]},
  "section":{"fields":[{"type":"text","analyzer":"keyword","index":true,"include_in_all":false}]},
  "installed_size":{"fields":[{"type":"number","index":true,"docvalues":true,"include_in_all":false}]},
  "description":{"fields":[{"type":"text","analyzer":"standard","index":true,"store":true,
                            "include_term_vectors":false,"include_in_all":false}]}}}})";

// Runs from static initializers inside the benchmarks, and a mapping that fails to parse aborts
// the whole program.
AnalysedBatch MakeBatch(int n, uint32_t seed, const char* mapping_json = kDefaultMapping) {
  nimbo::analysis::builtins::RegisterBuiltinComponents();
  auto mapping = nimbo::mapping::IndexMappingImpl::Parse(mapping_json);
  if (!mapping) {
    std::fprintf(stderr, "mapping: %s\n", mapping.error().message().c_str());
    std::abort();
  }
  Words words(seed);
  AnalysedBatch batch;
  for (int i = 0; i < n; ++i) {
    boost::json::object json;
    json["name"] = fmt::format("package-{}", i);
    json["section"] = words.Next();
    json["installed_size"] = 1000 + i;
    json["description"] = words.Text(400);
    // Source bytes are measured on the JSON before mapping, which is the figure build throughput
    // is reported in.
    batch.sourceBytes += boost::json::serialize(json).size();
    auto doc = std::make_unique<nimbo::document::FieldListDocument>(fmt::format("package-{}", i));
    nimbo::document::MapDocument(**mapping, *doc, json);
    doc->AddIDField();
    // What the engine does before building: analyse each field, then fold
    // it into the composite fields that include it.
    doc->VisitFields([&](nimbo::analysed::Field& f) {
      f.Analyze();
      // Each analysed field is handed to every composite the document visits, inside the field
      // visitor, so composites are complete before the batch is returned.
      doc->VisitComposite([&](nimbo::analysed::CompositeField& c) {
        c.Compose(f.Name(), f.AnalyzedLength(), f.AnalyzedTokenFrequencies());
      });
    });
    batch.ptrs.push_back(doc.get());
    batch.docs.push_back(std::move(doc));
  }
  return batch;
}

void BM_BuildSegment(benchmark::State& state) {
  // Both batches are built on the first call, before any timed loop, and use the same seed, so the
  // two mappings see the same documents.
  static const AnalysedBatch full = MakeBatch(2000, 1, kDefaultMapping);
  static const AnalysedBatch lean = MakeBatch(2000, 1, kLeanMapping);
  const AnalysedBatch& batch = state.range(0) == 0 ? full : lean;
  PlinthPlugin plugin;
  for (auto _ : state) {
    // Each iteration builds a new segment from the same analysed documents.
    auto built = plugin.New(batch.ptrs);
    if (!built) {
      state.SkipWithError(built.error().message().c_str());
      return;
    }
    benchmark::DoNotOptimize(built->bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * batch.sourceBytes));
  // These figures are computed after the timed loop: term_visits counts the distinct terms of each
  // field of each document, locations counts their occurrences, and terms counts the distinct
  // (field, term) pairs over the batch.
  uint64_t visits = 0, locations = 0;
  std::set<std::pair<std::string, std::string>> distinct;
  for (auto* d : batch.ptrs) {
    auto count = [&](const nimbo::analysed::Field& f) {
      visits += f.AnalyzedTokenFrequencies().size();
      for (const nimbo::analysed::TokenFreq term : f.AnalyzedTokenFrequencies()) {
        distinct.emplace(std::string(f.Name()), std::string(term.Term));
        locations += term.Locations.size();
      }
    };
    d->VisitFields([&](nimbo::analysed::Field& f) { count(f); });
    d->VisitComposite([&](nimbo::analysed::CompositeField& f) { count(f); });
  }
  state.counters["term_visits"] = static_cast<double>(visits);
  state.counters["locations"] = static_cast<double>(locations);
  state.counters["terms"] = static_cast<double>(distinct.size());
  // kIsRate divides the document count by the elapsed time, which gives documents per second.
  state.counters["docs/s"] = benchmark::Counter(static_cast<double>(state.iterations() * batch.ptrs.size()),
                                                benchmark::Counter::kIsRate);
}
// Argument 0 selects the default mapping and 1 the lean one.
BENCHMARK(BM_BuildSegment)->Arg(0)->Arg(1)->ArgNames({"lean"})->Unit(benchmark::kMillisecond);

// A document of one field whose analysis result is shared with others,
// so that a million of them fit in little memory.
class SharedField final : public nimbo::analysed::Field {
 public:
  // `tfs` is not owned and must outlive the field; many fields may share it.
  SharedField(const nimbo::analysed::TokenFrequencies* tfs, int length) : tfs_(tfs), length_(length) {}
  std::string_view Name() const override { return "body"; }
  const std::vector<uint64_t>& ArrayPositions() const override { return none_; }
  nimbo::analysed::FieldIndexingOptions Options() const override {
    return nimbo::analysed::FieldIndexingOptions(nimbo::analysed::FieldIndexingOptions::kIndexField |
                                              nimbo::analysed::FieldIndexingOptions::kIncludeTermVectors);
  }
  std::string_view Value() const override { return {}; }
  char EncodedFieldType() const override { return 't'; }
  uint64_t NumPlainTextBytes() const override { return 0; }
  void Analyze() override {}
  int AnalyzedLength() const override { return length_; }
  const nimbo::analysed::TokenFrequencies& AnalyzedTokenFrequencies() const override { return *tfs_; }

 private:
  const nimbo::analysed::TokenFrequencies* tfs_;
  int length_;
  std::vector<uint64_t> none_;
};

class SharedDoc final : public nimbo::analysed::Document {
 public:
  explicit SharedDoc(SharedField* f) : f_(f) {}
  std::string_view ID() const override { return {}; }
  uint64_t Size() const override { return 0; }
  // The single field is the whole document; with no composites, the segment carries only "body".
  void VisitFields(const nimbo::analysed::FieldVisitor& v) const override { v(*f_); }
  void VisitComposite(const nimbo::analysed::CompositeFieldVisitor&) const override {}
  bool HasComposite() const override { return false; }
  uint64_t NumPlainTextBytes() const override { return 0; }
  void AddIDField() override {}

 private:
  SharedField* f_;
};

constexpr int kPostings = 1000000;

// A segment where "t" is in every document, with frequency 1 to 3 and as
// many locations.
std::shared_ptr<nimbo::segment::Segment> MillionPostings() {
  static std::shared_ptr<nimbo::segment::Segment> seg = [] {
    // These are statics, so the pointers held by the fields stay valid after the lambda returns.
    // Each vector is filled once and never grown again, so those addresses do not move.
    static std::vector<nimbo::analysed::TokenFrequencies> variants(3);
    static std::vector<std::unique_ptr<SharedField>> fields;
    for (int v = 0; v < 3; ++v) {
      const uint32_t entry = variants[v].Entry("t");
      variants[v].SetFrequency(entry, v + 1);
      for (int k = 0; k <= v; ++k) {
        // Location k spans 5k to 5k+4 at position k+1; for v=2 that gives (0,4,1), (5,9,2) and
        // (10,14,3).
        const nimbo::analysed::TokenLocation l{.Start = 5 * k, .End = 5 * k + 4, .Position = k + 1};
        variants[v].AppendLocations(entry, std::span(&l, 1));
      }
      // Variant v has length 10 + v and frequency v + 1.
      fields.push_back(std::make_unique<SharedField>(&variants[v], 10 + v));
    }
    std::vector<std::unique_ptr<SharedDoc>> docs;
    std::vector<nimbo::analysed::Document*> ptrs;
    for (int i = 0; i < kPostings; ++i) {
      // Document i shares variant i % 3, so frequencies cycle through 1, 2 and 3 across the
      // million postings.
      docs.push_back(std::make_unique<SharedDoc>(fields[i % 3].get()));
      ptrs.push_back(docs.back().get());
    }
    PlinthPlugin plugin;
    auto built = plugin.New(ptrs);
    return built ? built->segment : nullptr;
  }();
  return seg;
}

void IteratePostings(benchmark::State& state, bool freqs, bool locs, uint64_t stride) {
  auto seg = MillionPostings();
  auto dict = seg->Dictionary("body");
  auto list = (*dict)->PostingsList("t", nullptr, nullptr);
  std::unique_ptr<nimbo::segment::PostingsIterator> it;
  uint64_t n = 0;
  for (auto _ : state) {
    // The previous round's iterator is passed back in, so a round can reuse it instead of building
    // a new one.
    auto made = (*list)->Iterator(freqs, freqs, locs, std::move(it));
    it = std::move(*made);
    uint64_t sum = 0;
    for (it->SeekToFirst(); it->Valid();) {
      const nimbo::segment::Posting& p = it->posting();
      sum += p.Frequency() + p.Locations().size();
      ++n;
      if (stride == 1) {
        it->Next();
      } else {
        // Seeking to the current number plus the stride skips the postings in between; with a
        // stride of 1000 over a million documents, each round visits about 1000 postings.
        it->Seek(p.Number() + stride);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  // `n` adds up the postings of all rounds, so items per second is postings per second.
  state.SetItemsProcessed(static_cast<int64_t>(n));
}

void BM_PostingsNumbers(benchmark::State& state) { IteratePostings(state, false, false, 1); }
void BM_PostingsFreqNorm(benchmark::State& state) { IteratePostings(state, true, false, 1); }
void BM_PostingsLocations(benchmark::State& state) { IteratePostings(state, true, true, 1); }
void BM_PostingsAdvance1000(benchmark::State& state) { IteratePostings(state, true, false, 1000); }
BENCHMARK(BM_PostingsNumbers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostingsFreqNorm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostingsLocations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostingsAdvance1000)->Unit(benchmark::kMicrosecond);

void BM_Merge(benchmark::State& state) {
  static const AnalysedBatch full_a = MakeBatch(5000, 2, kDefaultMapping);
  static const AnalysedBatch full_b = MakeBatch(5000, 3, kDefaultMapping);
  static const AnalysedBatch lean_a = MakeBatch(5000, 2, kLeanMapping);
  static const AnalysedBatch lean_b = MakeBatch(5000, 3, kLeanMapping);
  const bool lean = state.range(1) != 0;
  PlinthPlugin plugin;
  // The two input segments are built before the timed loop, from batches with different seeds.
  std::vector<std::shared_ptr<nimbo::segment::Segment>> inputs{plugin.New((lean ? lean_a : full_a).ptrs)->segment,
                                                               plugin.New((lean ? lean_b : full_b).ptrs)->segment};
  const bool drop = state.range(0) != 0;
  Roaring dropped;
  // Every tenth document of the first segment, 500 of its 5000, is dropped from the merge; the
  // second segment drops none.
  for (uint32_t d = 0; d < 5000; d += 10) dropped.add(d);
  std::vector<const Roaring*> drops{drop ? &dropped : nullptr, nullptr};
  // Every iteration writes the merged segment to the same path, replacing the previous one, and
  // the file is removed after the loop.
  const std::string path = (std::filesystem::temp_directory_path() / "plinth_bench_merge.seg").string();
  uint64_t bytes = 0;
  for (auto _ : state) {
    auto merged = plugin.Merge(inputs, drops, path, {}, nullptr);
    if (!merged) {
      state.SkipWithError(merged.error().message().c_str());
      return;
    }
    // The bytes written by each merge add up across iterations, so throughput is in bytes written,
    // not in input bytes.
    bytes += merged->bytesWritten;
  }
  std::filesystem::remove(path);
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
// Wall time: the final fdatasync is part of a merge.
BENCHMARK(BM_Merge)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"drops", "lean"})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
