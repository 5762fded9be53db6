/*
 * Wraps the engine batch: JSON documents are mapped through the owning index's mapping before an
 * update is queued, and an estimated size is kept beside the wrapped batch. Reset and Merge keep
 * those estimates in step with the wrapped batch.
 */
#include "nimbo/batch.h"

#include "nimbo/document_mapper.h"
#include "nimbo/error_code.h"
#include "nimbo/index.h"

namespace nimbo {

Status Batch::IndexDocument(std::string_view id, const boost::json::value& data) {
  if (id.empty()) return Fail(ErrorCode::kEmptyDocID);
  // The mapping is fetched on every call; for an alias that does not hold exactly one index it is
  // nullptr, and MapDocument then fails.
  auto mapping = index_->Mapping();
  NIMBO_ASSIGN_OR_RETURN(auto document, MapDocument(mapping.get(), id, data));
  // Estimated size is the document's Size plus the ID length plus a fixed 16; a document of Size
  // 100 with ID "doc1" counts 120.
  const uint64_t size = document->Size() + id.size() + 16;
  internal_.Update(std::move(document));
  lastDocSize_ = size;
  totalDocSize_ += size;
  return {};
}

// Documents added this way are queued but not counted in LastDocSize or TotalDocsSize.
Status Batch::IndexAdvanced(std::shared_ptr<const analysed::Document> document) {
  if (document->ID().empty()) return Fail(ErrorCode::kEmptyDocID);
  internal_.Update(std::move(document));
  return {};
}

void Batch::Delete(std::string_view id) {
  if (!id.empty()) internal_.Delete(id);
}

void Batch::SetInternal(std::string_view key, std::string value) {
  internal_.SetInternal(key, std::move(value));
}

void Batch::DeleteInternal(std::string_view key) { internal_.DeleteInternal(key); }

size_t Batch::Size() const { return internal_.IndexOps().size() + internal_.InternalOps().size(); }

void Batch::Reset() {
  internal_.Reset();
  lastDocSize_ = 0;
  totalDocSize_ = 0;
}

void Batch::Merge(const Batch* other) {
  if (other == nullptr) return;
  internal_.Merge(other->internal_);
  // A merged batch with no size recorded leaves this batch's last size unchanged; the total is
  // read back from the merged wrapped batch rather than summed here.
  if (other->lastDocSize_ != 0) lastDocSize_ = other->lastDocSize_;
  totalDocSize_ = internal_.TotalDocSize();
}

}  // namespace nimbo
