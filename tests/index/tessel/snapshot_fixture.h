#pragma once
// Snapshot tests: segments built by the format plugin from small
// documents, put together into snapshots without an engine, and walks that
// collect what readers answer.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analyzer.h"
#include "analysis/tokenizer/character_run_tokenizer.h"
#include "document/field_list_document.h"
#include "document/numeric_field.h"
#include "document/text_field.h"
#include "index/tessel/index_snapshot.h"
#include "index/tessel/index_snapshot_reader.h"
#include "index/tessel/internal_id.h"
#include "plinth/v15/plugin.h"

namespace nimbo::tessel::testing {

inline constexpr uint32_t kIndexStore = 3;
inline constexpr uint32_t kIndexStoreVectors = 7;
inline constexpr uint32_t kIndexStoreDocValues = 11;

using Field = std::unique_ptr<document::FieldBase>;
using Doc = std::unique_ptr<document::FieldListDocument>;

// Text cut into terms at white space.
inline Field Text(std::string name, std::string text, uint32_t options = kIndexStore) {
  static const auto kWhitespace = std::make_shared<const analysis::Analyzer>(
      std::vector<std::shared_ptr<const analysis::CharFilter>>{},
      std::make_shared<analysis::tokenizer::CharacterRunTokenizer>(analysis::tokenizer::IsNotSpace),
      std::vector<std::shared_ptr<const analysis::TokenFilter>>{});
  return std::make_unique<document::TextField>(std::move(name), std::vector<uint64_t>{}, std::move(text),
                                               analysed::FieldIndexingOptions(options), kWhitespace);
}

inline Field Number(std::string name, double number, uint32_t options = kIndexStore) {
  return std::make_unique<document::NumericField>(std::move(name), std::vector<uint64_t>{}, number,
                                                  analysed::FieldIndexingOptions(options));
}

template <typename... Fields>
Doc MakeDoc(std::string id, Fields... fields) {
  auto doc = std::make_unique<document::FieldListDocument>(std::move(id));
  (doc->AddField(std::move(fields)), ...);
  return doc;
}

// A document with one text field, "body".
struct Body {
  std::string id;
  std::string text;
};

class SnapshotTest : public ::testing::Test {
 protected:
  using SegmentPtr = std::shared_ptr<const SegmentSnapshot>;

  // A segment of `docs` in order, with the local numbers `deleted` deleted.
  SegmentPtr SegmentOf(std::vector<Doc> docs, std::vector<uint32_t> deleted = {}) {
    std::vector<analysed::Document*> pointers;
    for (const Doc& doc : docs) {
      doc->AddIDField();
      doc->VisitFields([](analysed::Field& field) { field.Analyze(); });
      pointers.push_back(doc.get());
    }
    auto built = plugin_.New(pointers);
    EXPECT_TRUE(built) << built.error().message();
    auto deletions = std::make_shared<Roaring>();
    for (uint32_t n : deleted) deletions->add(n);
    return std::make_shared<SegmentSnapshot>(nextSegmentId_++, built->segment, std::move(deletions),
                                             std::make_shared<CachedDocs>(), "test");
  }
  SegmentPtr SegmentOf(std::vector<Body> bodies, std::vector<uint32_t> deleted = {}) {
    std::vector<Doc> docs;
    for (Body& body : bodies) docs.push_back(MakeDoc(body.id, Text("body", body.text)));
    return SegmentOf(std::move(docs), std::move(deleted));
  }

  // A snapshot of the segments; the engine's root one unless `root` is
  // false.
  std::shared_ptr<IndexSnapshot> SnapshotOf(std::vector<SegmentPtr> segments, bool root = true) {
    const uint64_t epoch = nextEpoch_++;
    if (root) shared_->rootEpoch = epoch;
    return IndexSnapshot::Make(shared_, std::move(segments), nullptr, epoch, "test");
  }

  uint64_t Stat(tessel::Stat stat) const { return shared_->stats.Get(stat); }

  std::shared_ptr<EngineShared> shared_ = std::make_shared<EngineShared>();
  plinth::v15::PlinthPlugin plugin_;
  uint64_t nextSegmentId_ = 1;
  uint64_t nextEpoch_ = 1;
};

// The global numbers a term reader answers from its first posting on.
inline std::vector<uint64_t> Globals(index::TermFieldReader& reader) {
  std::vector<uint64_t> out;
  for (reader.SeekToFirst(); reader.Valid(); reader.Next()) out.push_back(*NumberOfInternalID(reader.doc().ID));
  EXPECT_TRUE(reader.status()) << reader.status().error().message();
  return out;
}

// Every (term, count) a field dictionary answers.
inline std::vector<std::pair<std::string, uint64_t>> Entries(index::FieldDict& dict) {
  std::vector<std::pair<std::string, uint64_t>> out;
  for (dict.SeekToFirst(); dict.Valid(); dict.Next()) out.emplace_back(dict.entry().Term, dict.entry().Count);
  EXPECT_TRUE(dict.status()) << dict.status().error().message();
  return out;
}

// The terms alone.
inline std::vector<std::string> Terms(index::FieldDict& dict) {
  std::vector<std::string> out;
  for (const auto& [term, count] : Entries(dict)) out.push_back(term);
  return out;
}

}  // namespace nimbo::tessel::testing
