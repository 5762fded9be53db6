/*
 * Records operations in two maps, one keyed by document ID and one by internal key, so a later
 * operation on a key overwrites the earlier one. A null document or an empty optional marks a
 * delete.
 */
#include "index/engine_batch.h"

#include <fmt/core.h>

namespace nimbo::index {

void Batch::Update(std::shared_ptr<const analysed::Document> document) {
  std::string id(document->ID());
  indexOps_.insert_or_assign(std::move(id), std::move(document));
}

void Batch::Delete(std::string_view id) { indexOps_.insert_or_assign(std::string(id), nullptr); }

void Batch::SetInternal(std::string_view key, std::string value) {
  internalOps_.insert_or_assign(std::string(key), std::move(value));
}

void Batch::DeleteInternal(std::string_view key) {
  internalOps_.insert_or_assign(std::string(key), std::nullopt);
}

void Batch::Reset() {
  indexOps_.clear();
  internalOps_.clear();
  // Reset also drops the persisted callback.
  persistedCallback_ = nullptr;
}

void Batch::Merge(const Batch& other) {
  // Operations from `other` win on shared keys: a delete of "a" here followed by an update of "a"
  // in `other` leaves the update. The callback of `other` is not taken over.
  for (const auto& [id, document] : other.indexOps_) indexOps_.insert_or_assign(id, document);
  for (const auto& [key, value] : other.internalOps_) internalOps_.insert_or_assign(key, value);
}

uint64_t Batch::TotalDocSize() const {
  uint64_t total = 0;
  for (const auto& [id, document] : indexOps_) {
    total += id.size();
    // Example: an update of "doc1" whose document has size 100 counts 4 + 116 = 120, while a
    // delete of "doc1" counts only 4.
    if (document) total += document->Size() + 16;
  }
  return total;
}

std::string Batch::String() const {
  std::string out = fmt::format("Batch ({} ops, {} internal ops)\n", indexOps_.size(), internalOps_.size());
  for (const auto& [id, document] : indexOps_) {
    // fmt::runtime is needed because the format string is chosen at run time.
    out += fmt::format(fmt::runtime(document ? "\tINDEX - '{}'\n" : "\tDELETE - '{}'\n"), id);
  }
  for (const auto& [key, value] : internalOps_) {
    out += fmt::format(fmt::runtime(value ? "\tSET INTERNAL - '{}'\n" : "\tDELETE INTERNAL - '{}'\n"), key);
  }
  return out;
}

}  // namespace nimbo::index
