/*
 * Helpers for the searcher tests. TestIndex builds an index from the default mapping or a parsed
 * one, and indexes documents one at a time or in a batch. It opens one engine reader lazily and
 * closes it before each write, so the next Reader() call reopens it and sees the new documents.
 * SearchRun pairs a searcher with a pool one hit larger than the searcher asks for and a context
 * over the reader. It copies each returned match into a Hit, puts the match back into the pool,
 * and counts every time the pool had to make an extra hit. The free functions collect hits by ID,
 * step internal IDs and recompute the scorer's formulas.
 */
#include "test_index.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <cmath>

#include "mapping/index_mapping.h"
#include "nimbo/batch.h"
#include "nimbo/config.h"

namespace nimbo::search::testing {

namespace {

std::unique_ptr<IndexImpl> createIndex(std::shared_ptr<mapping::IndexMapping> mapping) {
  auto created = IndexImpl::Create("", std::move(mapping), Config().DefaultIndexType, Config().DefaultKVStore, {});
  EXPECT_TRUE(created) << created.error().message();
  return created ? std::move(*created) : nullptr;
}

std::shared_ptr<mapping::IndexMapping> parsedMapping(std::string_view json) {
  auto mapping = mapping::ParseIndexMapping(json);
  EXPECT_TRUE(mapping) << mapping.error().message();
  // A mapping that fails to parse falls back to the default one, so the test goes on with the
  // failure recorded.
  return mapping ? std::move(*mapping) : mapping::NewIndexMapping();
}

}  // namespace

TestIndex::TestIndex() : index_(createIndex(mapping::NewIndexMapping())) {}

TestIndex::TestIndex(std::string_view mappingJson) : index_(createIndex(parsedMapping(mappingJson))) {}

TestIndex::~TestIndex() {
  // The reader is closed before the index it was opened on.
  EXPECT_TRUE(reader_.Close());
  EXPECT_TRUE(index_->Close());
}

void TestIndex::Add(std::string_view id, std::string_view json) {
  // Dropping the current reader makes the next Reader() call open a fresh one that includes this
  // document.
  EXPECT_TRUE(reader_.Close());
  auto indexed = index_->IndexDocument(id, boost::json::parse(json));
  EXPECT_TRUE(indexed) << indexed.error().message();
}

void TestIndex::AddBatch(const std::vector<std::pair<std::string, std::string>>& docs) {
  EXPECT_TRUE(reader_.Close());
  auto batch = index_->NewBatch();
  for (const auto& [id, json] : docs) {
    auto added = batch->IndexDocument(id, boost::json::parse(json));
    EXPECT_TRUE(added) << added.error().message();
  }
  auto applied = index_->ApplyBatch(*batch);
  EXPECT_TRUE(applied) << applied.error().message();
}

index::IndexReader& TestIndex::Reader() {
  // Opens a reader only when none is held; Add and AddBatch close it, which forces a reopen here.
  if (!reader_) {
    auto engine = index_->Advanced();
    EXPECT_TRUE(engine);
    auto reader = (*engine)->Reader();
    EXPECT_TRUE(reader) << reader.error().message();
    reader_ = std::move(*reader);
  }
  return *reader_;
}

std::string TestIndex::InternalID(std::string_view id) {
  auto internal = Reader().InternalID(id);
  EXPECT_TRUE(internal) << internal.error().message();
  return *internal;
}

SearchRun::SearchRun(index::IndexReader& reader, Searcher& searcher)
    : reader_(reader),
      searcher_(searcher),
      pool_(static_cast<size_t>(searcher.DocumentMatchPoolSize()) + 1, 0),
      ctx_{&pool_, nullptr, &reader} {
  // When the pool runs dry, this counts the overflow and hands out a fresh hit so the search can
  // carry on; Drain then fails the test on any overflow.
  pool_.SetTooSmall([this](DocumentMatchPool& pool) {
    ++overflows_;
    return pool.NewHit();
  });
}

std::optional<Hit> SearchRun::take(DocumentMatch* hit) {
  if (hit == nullptr) return std::nullopt;
  Hit out;
  out.internalID = hit->IndexInternalID;
  // The external ID is looked up while the match is still held, before Put gives it back for
  // reuse.
  auto id = reader_.ExternalID(hit->IndexInternalID);
  EXPECT_TRUE(id) << id.error().message();
  out.id = *id;
  out.score = hit->Score;
  if (hit->Expl) out.expl = *hit->Expl;
  // Complete runs before Locations is copied, so the Hit gets the completed locations.
  hit->Complete();
  out.locations = hit->Locations;
  // The match goes back only after every field has been copied out of it.
  pool_.Put(hit);
  return out;
}

std::optional<Hit> SearchRun::Next() {
  auto hit = searcher_.Next(ctx_);
  EXPECT_TRUE(hit) << hit.error().message();
  return hit ? take(*hit) : std::nullopt;
}

std::optional<Hit> SearchRun::Advance(std::string_view internalID) {
  auto hit = searcher_.Advance(ctx_, internalID);
  EXPECT_TRUE(hit) << hit.error().message();
  return hit ? take(*hit) : std::nullopt;
}

std::vector<Hit> SearchRun::Drain() {
  std::vector<Hit> hits;
  while (auto hit = Next()) {
    if (!hits.empty()) {
      // A strict less-than check, so a duplicate internal ID fails as well as one out of order.
      EXPECT_LT(hits.back().internalID, hit->internalID) << "hits out of order";
    }
    hits.push_back(std::move(*hit));
  }
  EXPECT_EQ(overflows_, 0u) << "the searcher held more hits than it reported, or dropped some";
  return hits;
}

std::unique_ptr<Searcher> Built(Result<std::unique_ptr<Searcher>> searcher) {
  EXPECT_TRUE(searcher) << searcher.error().message();
  return searcher ? std::move(*searcher) : nullptr;
}

std::vector<Hit> Drain(index::IndexReader& reader, Searcher& searcher) {
  return SearchRun(reader, searcher).Drain();
}

std::map<std::string, Hit> ByID(const std::vector<Hit>& hits) {
  std::map<std::string, Hit> byID;
  for (const auto& hit : hits) byID.emplace(hit.id, hit);
  return byID;
}

std::set<std::string> IDs(const std::vector<Hit>& hits) {
  std::set<std::string> ids;
  for (const auto& hit : hits) ids.insert(hit.id);
  return ids;
}

// Increments the last byte and carries leftward while a byte wraps to zero. For example, bytes 00
// 01 ff become 00 02 00.
std::string Successor(std::string id) {
  for (size_t i = id.size(); i-- > 0;) {
    if (++id[i] != '\0') break;
  }
  return id;
}

// For example, 10 documents with the term in 4 of them gives 1 + ln(10/5), about 1.693.
double Idf(double docTotal, double docTerm) { return 1 + std::log(docTotal / (docTerm + 1)); }

// The value is rounded through float to match single-precision norms; a length of 4 gives exactly
// 0.5.
double Norm(int length) { return static_cast<float>(1 / std::sqrt(static_cast<double>(length))); }

// For example, freq 4, length 4 and idf 1.693 give 2 × 0.5 × 1.693, about 1.693.
double FieldWeight(int freq, int length, double idf) { return std::sqrt(freq) * Norm(length) * idf; }

void ExpectExplanationAddsUp(const Explanation& e) {
  // Only "sum of:" nodes and nodes ending in "product of:" are checked; all other nodes are just
  // recursed into. The tolerance is relative to the value, with a floor of 1e-12 for values below
  // 1.
  if (e.Message == "sum of:" || e.Message.ends_with("product of:")) {
    const bool sum = e.Message == "sum of:";
    double combined = sum ? 0 : 1;
    for (const auto& child : e.Children) combined = sum ? combined + child.Value : combined * child.Value;
    EXPECT_NEAR(e.Value, combined, 1e-12 * std::max(1.0, std::abs(e.Value))) << e.Message;
  }
  for (const auto& child : e.Children) ExpectExplanationAddsUp(child);
}

}  // namespace nimbo::search::testing
