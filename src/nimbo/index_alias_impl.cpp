/*
 * Guards the member list and the open flag with one shared mutex: single-member operations take
 * the read lock, pick the member with single() and forward to it, while Add, Remove, Swap and
 * Close take the write lock. Field dictionaries carry the read lock away inside AliasFieldDict, so
 * the member list cannot change until they are closed. Searches go straight to a sole member or
 * through MultiSearch for several. The name has its own mutex, so renaming never waits on member
 * operations.
 */
#include "nimbo/index_alias_impl.h"

#include <algorithm>

#include "nimbo/batch.h"
#include "nimbo/error_code.h"
#include "nimbo/multi_search.h"

namespace nimbo {
namespace {

// A member's dictionary that keeps the alias's read lock until it is
// closed (or dropped), so members cannot change under it.
class AliasFieldDict final : public index::FieldDict {
 public:
  AliasFieldDict(std::shared_lock<std::shared_mutex> lock, std::unique_ptr<index::FieldDict> dict)
      : lock_(std::move(lock)), dict_(std::move(dict)) {
    // Settles at once so a fresh wrapper mirrors the member's position before any SeekToFirst or
    // Next.
    settle();
  }
  ~AliasFieldDict() override {
    // Destruction closes the member and releases the read lock even when the caller never called
    // Close; the close error is dropped here.
    if (dict_ != nullptr) (void)Close();
  }

  void SeekToFirst() override {
    dict_->SeekToFirst();
    settle();
  }
  void Next() override {
    dict_->Next();
    settle();
  }
  // The member's close error; the lock is released however it goes.
  Status Close() override {
    // A second Close does nothing and succeeds.
    if (dict_ == nullptr) return {};
    Status closed = dict_->Close();
    dict_.reset();
    // The lock goes only after the member dictionary is closed, so writers such as Add wait until
    // nothing reads through it.
    lock_ = {};
    return closed;
  }

 private:
  void settle() {
    // When Follow reports false, the copied entry and validity stay as they were; otherwise the
    // member's entry is mirrored and the wrapper is marked valid.
    if (!Follow(*dict_)) return;
    entry_ = dict_->entry();
    SetValid(true);
  }

  std::shared_lock<std::shared_mutex> lock_;
  std::unique_ptr<index::FieldDict> dict_;
};

}  // namespace

IndexAliasImpl::IndexAliasImpl(std::string name, Members indexes)
    : indexes_(indexes.begin(), indexes.end()), name_(std::move(name)) {}

std::shared_ptr<IndexAlias> NewIndexAlias(std::string name, IndexAlias::Members indexes) {
  return std::make_shared<IndexAliasImpl>(std::move(name), indexes);
}

// Caller must hold mutex_. The checks run in order, so a closed alias with two members reports
// closed, not multiple.
Result<Index*> IndexAliasImpl::single() const {
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  if (indexes_.empty()) return Fail(ErrorCode::kAliasEmpty);
  if (indexes_.size() > 1) return Fail(ErrorCode::kAliasMultiple);
  return indexes_.front().get();
}

// Same test as single() without the error, for operations whose result has no error channel; a
// closed, empty or multi-member alias gives nullptr.
Index* IndexAliasImpl::onlyMember() const {
  return open_ && indexes_.size() == 1 ? indexes_.front().get() : nullptr;
}

template <typename T>
Result<T> IndexAliasImpl::forward(const std::function<Result<T>(Index&)>& op) {
  // The read lock is held across the member call, so the member cannot be removed from this alias
  // while the operation runs.
  std::shared_lock lock(mutex_);
  NIMBO_ASSIGN_OR_RETURN(Index * member, single());
  return op(*member);
}

Status IndexAliasImpl::IndexDocument(std::string_view id, const boost::json::value& data) {
  return forward<void>([&](Index& member) { return member.IndexDocument(id, data); });
}

Status IndexAliasImpl::IndexAdvanced(std::shared_ptr<const analysed::Document> document) {
  return forward<void>([&](Index& member) { return member.IndexAdvanced(std::move(document)); });
}

Status IndexAliasImpl::Delete(std::string_view id) {
  return forward<void>([&](Index& member) { return member.Delete(id); });
}

Status IndexAliasImpl::ApplyBatch(Batch& batch) {
  return forward<void>([&](Index& member) { return member.ApplyBatch(batch); });
}

Result<std::unique_ptr<analysed::Document>> IndexAliasImpl::Document(std::string_view id) {
  return forward<std::unique_ptr<analysed::Document>>([&](Index& member) { return member.Document(id); });
}

Result<uint64_t> IndexAliasImpl::DocCount() {
  std::shared_lock lock(mutex_);
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  uint64_t count = 0;
  for (const auto& member : indexes_) {
    // A member whose count fails is skipped rather than failing the call; members counting 3,
    // failing, and 5 give 8.
    if (auto counted = member->DocCount()) count += *counted;
  }
  return count;
}

Result<std::vector<std::string>> IndexAliasImpl::Fields() {
  // Unlike DocCount, Fields is not combined across members: several members is an error.
  return forward<std::vector<std::string>>([](Index& member) { return member.Fields(); });
}

Result<std::unique_ptr<index::FieldDict>> IndexAliasImpl::FieldDict(std::string_view field) {
  std::shared_lock lock(mutex_);
  NIMBO_ASSIGN_OR_RETURN(Index * member, single());
  NIMBO_ASSIGN_OR_RETURN(auto dict, member->FieldDict(field));
  // The lock moves into the wrapper and is released only when the dictionary is closed or
  // destroyed; until then Add, Remove, Swap and Close block.
  return std::make_unique<AliasFieldDict>(std::move(lock), std::move(dict));
}

Result<std::unique_ptr<index::FieldDict>> IndexAliasImpl::FieldDictRange(std::string_view field,
                                                                         std::string_view start,
                                                                         std::string_view end) {
  std::shared_lock lock(mutex_);
  NIMBO_ASSIGN_OR_RETURN(Index * member, single());
  NIMBO_ASSIGN_OR_RETURN(auto dict, member->FieldDictRange(field, start, end));
  return std::make_unique<AliasFieldDict>(std::move(lock), std::move(dict));
}

Result<std::unique_ptr<index::FieldDict>> IndexAliasImpl::FieldDictPrefix(std::string_view field,
                                                                          std::string_view prefix) {
  std::shared_lock lock(mutex_);
  NIMBO_ASSIGN_OR_RETURN(Index * member, single());
  NIMBO_ASSIGN_OR_RETURN(auto dict, member->FieldDictPrefix(field, prefix));
  return std::make_unique<AliasFieldDict>(std::move(lock), std::move(dict));
}

Result<std::optional<std::string>> IndexAliasImpl::GetInternal(std::string_view key) {
  return forward<std::optional<std::string>>([&](Index& member) { return member.GetInternal(key); });
}

Status IndexAliasImpl::SetInternal(std::string_view key, std::string_view value) {
  return forward<void>([&](Index& member) { return member.SetInternal(key, value); });
}

Status IndexAliasImpl::DeleteInternal(std::string_view key) {
  return forward<void>([&](Index& member) { return member.DeleteInternal(key); });
}

Result<SearchResult> IndexAliasImpl::Search(SearchRequest& request) {
  return SearchInContext(search::CallContext{}, request);
}

Result<SearchResult> IndexAliasImpl::SearchInContext(const search::CallContext& ctx, SearchRequest& request) {
  std::shared_lock lock(mutex_);
  if (!open_) return Fail(ErrorCode::kIndexClosed);
  if (indexes_.empty()) return Fail(ErrorCode::kAliasEmpty);
  // A sole member is searched directly and its own result returned, with no merge.
  if (indexes_.size() == 1) return indexes_.front()->SearchInContext(ctx, request);
  return MultiSearch(ctx, request, indexes_);
}

std::unique_ptr<Batch> IndexAliasImpl::NewBatch() {
  std::shared_lock lock(mutex_);
  Index* member = onlyMember();
  // nullptr instead of an error when the alias is closed, empty or has several members; callers
  // must check it.
  return member != nullptr ? member->NewBatch() : nullptr;
}

Status IndexAliasImpl::Close() {
  std::unique_lock lock(mutex_);
  // Only marks the alias closed; members are not closed. The write lock waits for open
  // dictionaries and running searches to release theirs.
  open_ = false;
  return {};
}

std::shared_ptr<const mapping::IndexMapping> IndexAliasImpl::Mapping() const {
  std::shared_lock lock(mutex_);
  Index* member = onlyMember();
  return member != nullptr ? member->Mapping() : nullptr;
}

Result<index::Index*> IndexAliasImpl::Advanced() {
  return forward<index::Index*>([](Index& member) { return member.Advanced(); });
}

std::string IndexAliasImpl::Name() const {
  std::lock_guard lock(nameMutex_);
  return name_;
}

void IndexAliasImpl::SetName(std::string name) {
  std::lock_guard lock(nameMutex_);
  name_ = std::move(name);
}

boost::json::object IndexAliasImpl::StatsMap() const {
  std::shared_lock lock(mutex_);
  Index* member = onlyMember();
  return member != nullptr ? member->StatsMap() : boost::json::object();
}

void IndexAliasImpl::Add(Members indexes) {
  std::unique_lock lock(mutex_);
  indexes_.insert(indexes_.end(), indexes.begin(), indexes.end());
}

void IndexAliasImpl::removeLocked(Members indexes) {
  for (const auto& index : indexes) {
    // Matching is by pointer identity and removes one occurrence per listed index: members [A, B,
    // A] minus [A] leave [B, A].
    auto first = std::find_if(indexes_.begin(), indexes_.end(),
                              [&](const std::shared_ptr<Index>& member) { return member.get() == index.get(); });
    if (first != indexes_.end()) indexes_.erase(first);
  }
}

void IndexAliasImpl::Remove(Members indexes) {
  std::unique_lock lock(mutex_);
  removeLocked(indexes);
}

void IndexAliasImpl::Swap(Members add, Members remove) {
  std::unique_lock lock(mutex_);
  // Adding before removing makes an index listed in both a no-op: members [A] with add [A] and
  // remove [A] go [A, A] then [A].
  indexes_.insert(indexes_.end(), add.begin(), add.end());
  removeLocked(remove);
}

void IndexAliasImpl::VisitIndexes(const std::function<void(const std::shared_ptr<Index>&)>& visit) const {
  std::shared_lock lock(mutex_);
  // visit runs under the read lock, so calling Add, Remove, Swap or Close on this alias from it
  // would block on itself.
  for (const auto& member : indexes_) visit(member);
}

}  // namespace nimbo
