#pragma once
// A searcher that yields a fixed list of hits and a reader that knows only
// external IDs and doc values, for driving a collector without an index.

#include <fmt/core.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "index/index_reader.h"
#include "search/searcher.h"

namespace nimbo::search::testing {

// Internal IDs whose byte order is their number's order.
inline std::string InternalID(size_t n) { return fmt::format("{:08d}", n); }
inline std::string ExternalID(size_t n) { return fmt::format("doc-{:03d}", n); }

class FakeSearcher final : public Searcher {
 public:
  // Hit n (from 0) has internal ID InternalID(n) and score scores[n].
  explicit FakeSearcher(std::vector<double> scores, int poolSize = 0)
      : scores_(std::move(scores)), poolSize_(poolSize) {
    ids_.reserve(scores_.size());
    for (size_t n = 0; n < scores_.size(); ++n) ids_.push_back(InternalID(n));
  }

  // Next fails with `message` instead of yielding hit `n`.
  void FailAt(size_t n, std::string message) { failAt_ = std::make_pair(n, std::move(message)); }
  // Called with each hit's number as it is handed out.
  void OnHit(std::function<void(size_t)> fn) { onHit_ = std::move(fn); }
  // Each hit carries one occurrence of term "t" in field "f" at its number.
  void GatherLocations() { gatherLocations_ = true; }
  size_t nextCalls() const { return nextCalls_; }
  // Starts the hits over, for the next search.
  void Rewind() { next_ = 0; }

  Result<DocumentMatch*> Next(SearchContext& ctx) override {
    ++nextCalls_;
    if (failAt_ && failAt_->first == next_) return Fail(failAt_->second);
    if (next_ == scores_.size()) return nullptr;
    const size_t n = next_++;
    DocumentMatch* hit = ctx.DocumentMatchPool->Get();
    hit->IndexInternalID.assign(ids_[n]);
    hit->Score = scores_[n];
    if (gatherLocations_) {
      auto& entry = hit->FieldTermLocations.Add();
      entry.Field.assign("f");
      entry.Term.assign("t");
      entry.Location.Pos = n;
    }
    if (onHit_) onHit_(n);
    return hit;
  }
  Result<DocumentMatch*> Advance(SearchContext&, std::string_view) override { return Fail("not used"); }
  Status Close() override { return {}; }
  uint64_t Count() const override { return scores_.size(); }
  int DocumentMatchPoolSize() const override { return poolSize_; }
  int Min() const override { return 0; }
  void SetQueryNorm(double) override {}
  uint64_t Size() const override { return 0; }
  double Weight() const override { return 0; }

 private:
  std::vector<double> scores_;
  std::vector<std::string> ids_;
  int poolSize_;
  size_t next_ = 0;
  size_t nextCalls_ = 0;
  std::optional<std::pair<size_t, std::string>> failAt_;
  std::function<void(size_t)> onHit_;
  bool gatherLocations_ = false;
};

// Doc values by internal ID: (field, term) pairs in delivery order.
using DocValues = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

class FakeReader final : public index::IndexReader {
 public:
  FakeReader() = default;
  explicit FakeReader(DocValues values) : values_(std::move(values)) {}

  // ExternalID of this internal ID fails.
  void FailExternalID(std::string id) { failExternalID_ = std::move(id); }
  void FailDocValues(std::string id) { failDocValues_ = std::move(id); }
  // The fields the last DocValueReader was opened on.
  const std::vector<std::string>& docValueFields() const { return docValueFields_; }

  Result<std::string> ExternalID(std::string_view id) override {
    if (id == failExternalID_) return Fail("no such document");
    return fmt::format("doc-{:03d}", std::stoul(std::string(id)));
  }
  Result<std::unique_ptr<index::DocValueReader>> DocValueReader(const std::vector<std::string>& fields) override {
    docValueFields_ = fields;
    return std::make_unique<Values>(*this);
  }

  Result<std::unique_ptr<index::TermFieldReader>> TermFieldReader(std::string_view, std::string_view, bool, bool,
                                                                  bool) override {
    return Fail("not used");
  }
  Result<std::unique_ptr<index::DocIDReader>> DocIDReaderAll() override { return Fail("not used"); }
  Result<std::unique_ptr<index::DocIDReader>> DocIDReaderOnly(const std::vector<std::string>&) override {
    return Fail("not used");
  }
  Result<std::unique_ptr<index::FieldDict>> FieldDictAll(std::string_view) override { return Fail("not used"); }
  Result<std::unique_ptr<index::FieldDict>> FieldDictRange(std::string_view, std::string_view,
                                                           std::string_view) override {
    return Fail("not used");
  }
  Result<std::unique_ptr<index::FieldDict>> FieldDictPrefix(std::string_view, std::string_view) override {
    return Fail("not used");
  }
  Result<std::unique_ptr<analysed::Document>> StoredDocument(std::string_view) override { return Fail("not used"); }
  Result<std::vector<std::string>> Fields() override { return Fail("not used"); }
  Result<std::optional<std::string>> GetInternal(std::string_view) override { return Fail("not used"); }
  Result<uint64_t> DocCount() override { return Fail("not used"); }
  Result<index::IndexInternalID> InternalID(std::string_view) override { return Fail("not used"); }

 private:
  class Values final : public index::DocValueReader {
   public:
    explicit Values(const FakeReader& reader) : reader_(reader) {}
    Status VisitDocValues(std::string_view id, const analysed::DocValueVisitor& visitor) override {
      if (id == reader_.failDocValues_) return Fail("doc values unreadable");
      const auto it = reader_.values_.find(std::string(id));
      if (it == reader_.values_.end()) return {};
      for (const auto& [field, term] : it->second) visitor(field, term);
      return {};
    }

   private:
    const FakeReader& reader_;
  };

  Status Close() override { return {}; }

  DocValues values_;
  std::string failExternalID_ = "none";
  std::string failDocValues_ = "none";
  std::vector<std::string> docValueFields_;
};

}  // namespace nimbo::search::testing
