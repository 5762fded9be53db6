#pragma once
// A batch of operations on one index, applied in one step by
// Index::ApplyBatch. Sizes are estimates that callers use to bound memory.
// Not safe for concurrent use: one task fills it, then hands it over.

#include <boost/json/fwd.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "index/engine_batch.h"
#include "util/error.h"

namespace nimbo {

class Index;

class Batch {
 public:
  // `index` must outlive the batch; its mapping maps the documents.
  explicit Batch(Index& index) : index_(&index) {}

  Status IndexDocument(std::string_view id, const boost::json::value& data);
  Status IndexAdvanced(std::shared_ptr<const analysed::Document> document);
  // An empty ID is ignored.
  void Delete(std::string_view id);
  void SetInternal(std::string_view key, std::string value);
  void DeleteInternal(std::string_view key);

  // Document operations plus internal operations.
  size_t Size() const;
  std::string String() const { return internal_.String(); }
  void Reset();
  void Merge(const Batch* other);

  uint64_t LastDocSize() const { return lastDocSize_; }
  uint64_t TotalDocsSize() const { return totalDocSize_; }
  void SetPersistedCallback(index::Batch::PersistedCallbackFn callback) {
    internal_.SetPersistedCallback(std::move(callback));
  }
  const index::Batch::PersistedCallbackFn& PersistedCallback() const { return internal_.PersistedCallback(); }

  index::Batch& Internal() { return internal_; }
  Index& Owner() const { return *index_; }

 private:
  Index* index_;
  index::Batch internal_;
  uint64_t lastDocSize_ = 0;
  uint64_t totalDocSize_ = 0;
};

}  // namespace nimbo
