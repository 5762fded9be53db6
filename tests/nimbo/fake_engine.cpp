#include "fake_engine.h"

#include "index/index_types.h"

namespace nimbo::testing {
namespace {

// Copies the terms and the failure flag under the lock at construction, so later changes to
// FakeState do not affect a dictionary that already exists. Each entry pairs a term with a count
// of 1.
class FakeDict final : public index::FieldDict {
 public:
  FakeDict() {
    std::lock_guard lock(FakeState().mutex);
    terms_ = FakeState().dictTerms;
    fail_after_first_ = FakeState().failDictWalk;
  }

  void SeekToFirst() override {
    // A dictionary already in error stays in error instead of restarting its walk.
    if (!Failed()) Settle(0);
  }
  // Calling Next before SeekToFirst settles at next_ = 0, which is the first term.
  void Next() override { Settle(next_); }
  Status Close() override { return {}; }

 private:
  void Settle(size_t at) {
    // With the failure flag set, the first term is reached normally and the step to the second
    // sets an error. This holds even when there is only one term: for terms {a}, Settle(1) reports
    // the damage instead of the end.
    if (fail_after_first_ && at > 0) return SetError(Error("dictionary damaged"));
    // Past the last term the walk becomes invalid. With no terms, SeekToFirst is invalid at once.
    if (at == terms_.size()) return SetValid(false);
    entry_ = {terms_[at], 1};
    next_ = at + 1;
    SetValid(true);
  }

  std::vector<std::string> terms_;
  size_t next_ = 0;
  bool fail_after_first_ = false;
};

// Counts itself in openReaders from construction until Close. Field dictionaries, internal values,
// the document count, the field list and stored documents answer from the fake; the other lookups
// fail with "not supported".
class FakeReader final : public index::IndexReader {
 public:
  FakeReader() {
    std::lock_guard lock(FakeState().mutex);
    ++FakeState().openReaders;
  }

  Result<std::unique_ptr<index::TermFieldReader>> TermFieldReader(std::string_view, std::string_view, bool, bool,
                                                                  bool) override {
    return Fail("not supported");
  }
  Result<std::unique_ptr<index::DocIDReader>> DocIDReaderAll() override { return Fail("not supported"); }
  Result<std::unique_ptr<index::DocIDReader>> DocIDReaderOnly(const std::vector<std::string>&) override {
    return Fail("not supported");
  }
  Result<std::unique_ptr<index::FieldDict>> FieldDictAll(std::string_view) override {
    // Only FieldDictAll checks failFieldDict; the range and prefix variants always hand out a
    // dictionary over the same terms, ignoring their bounds.
    if (FakeState().failFieldDict) return Fail("fake reader has no dictionaries");
    return std::make_unique<FakeDict>();
  }
  Result<std::unique_ptr<index::FieldDict>> FieldDictRange(std::string_view, std::string_view,
                                                           std::string_view) override {
    return std::make_unique<FakeDict>();
  }
  Result<std::unique_ptr<index::FieldDict>> FieldDictPrefix(std::string_view, std::string_view) override {
    return std::make_unique<FakeDict>();
  }
  // Succeeds with a null document, as if no document were stored.
  Result<std::unique_ptr<analysed::Document>> StoredDocument(std::string_view) override { return nullptr; }
  Result<std::unique_ptr<index::DocValueReader>> DocValueReader(const std::vector<std::string>&) override {
    return Fail("not supported");
  }
  // Always reports only "_id", whatever was indexed.
  Result<std::vector<std::string>> Fields() override { return std::vector<std::string>{"_id"}; }
  Result<std::optional<std::string>> GetInternal(std::string_view key) override {
    std::lock_guard lock(FakeState().mutex);
    auto it = FakeState().internal.find(key);
    if (it == FakeState().internal.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }
  Result<uint64_t> DocCount() override {
    std::lock_guard lock(FakeState().mutex);
    // Because documents is a set, this counts distinct IDs: updating one ID twice counts once.
    return FakeState().documents.size();
  }
  Result<std::string> ExternalID(std::string_view) override { return Fail("not supported"); }
  Result<index::IndexInternalID> InternalID(std::string_view) override { return Fail("not supported"); }

 private:
  // The count drops before the failure check, so openReaders still falls when failReaderClose
  // makes Close report an error.
  Status Close() override {
    std::lock_guard lock(FakeState().mutex);
    --FakeState().openReaders;
    if (FakeState().failReaderClose) return Fail("fake reader failed to close");
    return {};
  }
};

class FakeEngine final : public index::Index {
 public:
  Status Open() override {
    // failOpen is read when Open is called, so setting it affects engines already built.
    if (FakeState().failOpen) return Fail("fake engine refused to open");
    return {};
  }
  Status Close() override {
    std::lock_guard lock(FakeState().mutex);
    // Close never fails; closes only counts the calls.
    ++FakeState().closes;
    return {};
  }
  Status Update(std::shared_ptr<const analysed::Document> document) override {
    std::lock_guard lock(FakeState().mutex);
    // Only the ID is kept; the document's fields are dropped.
    FakeState().documents.emplace(document->ID());
    return {};
  }
  Status Delete(std::string_view id) override {
    std::lock_guard lock(FakeState().mutex);
    FakeState().documents.erase(std::string(id));
    return {};
  }
  Status Batch(index::Batch& batch) override {
    std::lock_guard lock(FakeState().mutex);
    for (const auto& [id, document] : batch.IndexOps()) {
      // A batch operation with a null document is a deletion of that ID.
      if (document) {
        FakeState().documents.insert(id);
      } else {
        FakeState().documents.erase(id);
      }
    }
    return {};
  }
  Status SetInternal(std::string_view key, std::string_view value) override {
    std::lock_guard lock(FakeState().mutex);
    FakeState().internal[std::string(key)] = std::string(value);
    return {};
  }
  Status DeleteInternal(std::string_view key) override {
    std::lock_guard lock(FakeState().mutex);
    FakeState().internal.erase(std::string(key));
    return {};
  }
  Result<index::IndexReaderHandle> Reader() override {
    return index::IndexReaderHandle(std::make_unique<FakeReader>());
  }
  // The stats are fixed and do not track updates.
  boost::json::object StatsMap() const override { return {{"fake_updates", 0}}; }
};

}  // namespace

FakeEngineState& FakeState() {
  // A function-local static is created on first use and lives for the rest of the process, which
  // lets a reopened index see what an earlier engine stored.
  static FakeEngineState state;
  return state;
}

void RegisterFakeEngine() {
  // The static initializer runs the lambda once, and the language makes that initialization
  // thread-safe, so repeated calls register nothing further.
  static const bool registered = [] {
    index::RegisterIndexType("fake", [](std::string_view store, const boost::json::object& config,
                                           index::AnalysisQueue&) -> Result<std::unique_ptr<index::Index>> {
      std::lock_guard lock(FakeState().mutex);
      // Records the store and config of the most recent construction, then hands out a fresh
      // engine. Every engine shares the one state, so engines differ only as objects.
      FakeState().lastConfig = config;
      FakeState().lastStore = std::string(store);
      return std::make_unique<FakeEngine>();
    });
    return true;
  }();
  (void)registered;
}

}  // namespace nimbo::testing
