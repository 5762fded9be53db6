#pragma once
// The alias behind NewIndexAlias: a member list and an open flag under one
// reader-writer lock. Searches and forwarded operations hold the lock for
// reading while they run (a field dictionary until it is closed), so Add,
// Remove, Swap and Close wait for them. Closing the alias leaves its
// members open.

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "nimbo/index_alias.h"

namespace nimbo {

class IndexAliasImpl final : public IndexAlias {
 public:
  IndexAliasImpl(std::string name, Members indexes);

  Status IndexDocument(std::string_view id, const boost::json::value& data) override;
  Status IndexAdvanced(std::shared_ptr<const analysed::Document> document) override;
  Status Delete(std::string_view id) override;
  Status ApplyBatch(Batch& batch) override;
  Result<std::unique_ptr<analysed::Document>> Document(std::string_view id) override;
  // The members' counts added up; a member that cannot count adds nothing.
  Result<uint64_t> DocCount() override;
  Result<std::vector<std::string>> Fields() override;
  Result<std::unique_ptr<index::FieldDict>> FieldDict(std::string_view field) override;
  Result<std::unique_ptr<index::FieldDict>> FieldDictRange(std::string_view field, std::string_view start,
                                                           std::string_view end) override;
  Result<std::unique_ptr<index::FieldDict>> FieldDictPrefix(std::string_view field,
                                                            std::string_view prefix) override;
  Result<std::optional<std::string>> GetInternal(std::string_view key) override;
  Status SetInternal(std::string_view key, std::string_view value) override;
  Status DeleteInternal(std::string_view key) override;
  Result<SearchResult> Search(SearchRequest& request) override;
  Result<SearchResult> SearchInContext(const search::CallContext& ctx, SearchRequest& request) override;
  // The only member's batch; nullptr otherwise.
  std::unique_ptr<Batch> NewBatch() override;
  Status Close() override;
  // The only member's mapping; nullptr otherwise.
  std::shared_ptr<const mapping::IndexMapping> Mapping() const override;
  Result<index::Index*> Advanced() override;
  std::string Name() const override;
  void SetName(std::string name) override;
  // The only member's statistics; empty otherwise.
  boost::json::object StatsMap() const override;

  void Add(Members indexes) override;
  void Remove(Members indexes) override;
  void Swap(Members add, Members remove) override;
  void VisitIndexes(const std::function<void(const std::shared_ptr<Index>&)>& visit) const override;

 private:
  // The only member, or the alias's error: closed, empty or several.
  // REQUIRES: mutex_ held.
  Result<Index*> single() const;
  // Runs `op` on the only member under the read lock.
  template <typename T>
  Result<T> forward(const std::function<Result<T>(Index&)>& op);
  // The only member when the alias is open and has exactly one; else null.
  // REQUIRES: mutex_ held.
  Index* onlyMember() const;
  void removeLocked(Members indexes);

  mutable std::shared_mutex mutex_;
  std::vector<std::shared_ptr<Index>> indexes_;
  bool open_ = true;
  // The name has its own lock: renaming does not wait for searches.
  mutable std::mutex nameMutex_;
  std::string name_;
};

}  // namespace nimbo
