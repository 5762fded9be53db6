#pragma once
// One index directory (or an index kept only in memory) behind the facade:
// creates and opens it, owns its engine, and guards every operation with
// an open flag and a reader-writer lock. Close() takes the lock for
// writing, so it waits for running operations and open dictionaries.

#include <boost/json/object.hpp>
#include <memory>
#include <shared_mutex>
#include <string>

#include "nimbo/index.h"
#include "nimbo/index_meta.h"
#include "nimbo/index_stats.h"

namespace nimbo {

class IndexImpl final : public Index {
 public:
  // Creates a new index at `path` ("" keeps it in memory only): validates
  // the mapping, writes the metadata, builds and opens the engine of
  // `indexType`, and stores the mapping inside it.
  static Result<std::unique_ptr<IndexImpl>> Create(const std::string& path,
                                                   std::shared_ptr<const mapping::IndexMapping> mapping,
                                                   const std::string& indexType,
                                                   const std::string& kvstore,
                                                   boost::json::object kvconfig);

  // Opens the existing index at `path`. Entries of `runtimeConfig` override
  // the saved store configuration.
  static Result<std::unique_ptr<IndexImpl>> Open(const std::string& path,
                                                 const boost::json::object& runtimeConfig);

  ~IndexImpl() override;

  Status IndexDocument(std::string_view id, const boost::json::value& data) override;
  Status IndexAdvanced(std::shared_ptr<const analysed::Document> document) override;
  Status Delete(std::string_view id) override;
  Status ApplyBatch(Batch& batch) override;
  Result<std::unique_ptr<analysed::Document>> Document(std::string_view id) override;
  Result<uint64_t> DocCount() override;
  Result<std::vector<std::string>> Fields() override;
  Result<std::unique_ptr<index::FieldDict>> FieldDict(std::string_view field) override;
  Result<std::unique_ptr<index::FieldDict>> FieldDictRange(std::string_view field,
                                                           std::string_view start,
                                                           std::string_view end) override;
  Result<std::unique_ptr<index::FieldDict>> FieldDictPrefix(std::string_view field,
                                                            std::string_view prefix) override;
  Result<std::optional<std::string>> GetInternal(std::string_view key) override;
  Status SetInternal(std::string_view key, std::string_view value) override;
  Status DeleteInternal(std::string_view key) override;
  Result<SearchResult> Search(SearchRequest& request) override;
  Result<SearchResult> SearchInContext(const search::CallContext& ctx, SearchRequest& request) override;
  std::unique_ptr<Batch> NewBatch() override;
  Status Close() override;

  std::shared_ptr<const mapping::IndexMapping> Mapping() const override { return mapping_; }
  Result<index::Index*> Advanced() override { return engine_.get(); }
  std::string Name() const override;
  // Takes the lock for writing, so it waits for running operations and
  // open dictionaries of this index; the caller must hold none of them.
  void SetName(std::string name) override;
  boost::json::object StatsMap() const override { return stats_->StatsMap(); }
  const IndexMeta& Meta() const { return meta_; }

 private:
  explicit IndexImpl(std::string path);

  using ReaderFn = std::function<Result<std::unique_ptr<index::FieldDict>>(index::IndexReader&)>;
  Result<std::unique_ptr<index::FieldDict>> openFieldDict(const ReaderFn& open);
  // Runs `body` with an engine reader under the read lock; the reader is
  // closed on every path and its close error reported only if nothing
  // failed before.
  template <typename T>
  Result<T> withReader(const std::function<Result<T>(index::IndexReader&)>& body);
  // Builds and opens the engine named by the metadata.
  Status startEngine(const boost::json::object& config);
  void closeEngineQuietly();

  std::string path_;
  std::string name_;
  IndexMeta meta_;
  std::unique_ptr<index::Index> engine_;
  std::shared_ptr<const mapping::IndexMapping> mapping_;
  mutable std::shared_mutex mutex_;
  bool open_ = false;
  std::shared_ptr<IndexStat> stats_;
};

}  // namespace nimbo
