#pragma once
// The engine batch: document and internal-value operations applied as one
// unit. Later operations on the same key replace earlier ones. Not safe for
// concurrent use.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "analysed/document.h"
#include "util/error.h"

namespace nimbo::index {

class Batch {
 public:
  // Called once by the engine when the batch is durable, with the error of
  // persisting it.
  using PersistedCallbackFn = std::function<void(const Status&)>;

  void Update(std::shared_ptr<const analysed::Document> document);
  void Delete(std::string_view id);
  void SetInternal(std::string_view key, std::string value);
  void DeleteInternal(std::string_view key);

  void SetPersistedCallback(PersistedCallbackFn callback) { persistedCallback_ = std::move(callback); }
  const PersistedCallbackFn& PersistedCallback() const { return persistedCallback_; }

  void Reset();
  // Copies every operation of `other` over this batch's.
  void Merge(const Batch& other);
  // Sum over document operations of the ID's length plus, for an update,
  // the document's size plus 16.
  uint64_t TotalDocSize() const;
  // "Batch (%d ops, %d internal ops)" and one line per operation.
  std::string String() const;

  // A null document means delete.
  const std::map<std::string, std::shared_ptr<const analysed::Document>, std::less<>>& IndexOps() const {
    return indexOps_;
  }
  // An absent value means delete.
  const std::map<std::string, std::optional<std::string>, std::less<>>& InternalOps() const {
    return internalOps_;
  }

 private:
  std::map<std::string, std::shared_ptr<const analysed::Document>, std::less<>> indexOps_;
  std::map<std::string, std::optional<std::string>, std::less<>> internalOps_;
  PersistedCallbackFn persistedCallback_;
};

}  // namespace nimbo::index
