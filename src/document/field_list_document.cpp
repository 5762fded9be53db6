/*
 * Stores a document's fields and composites as lists in the order they were added, and derives the
 * document's totals from them. Visits, byte counts and size estimates all iterate these lists, so
 * a field added later, such as "_id" from AddIDField, is counted the same way as the rest.
 */
#include "document/field_list_document.h"

#include "document/text_field.h"

namespace nimbo::document {
namespace {

// The document object with its ID string and two list headers.
constexpr uint64_t kDocumentFixedSize = 88;

}  // namespace

FieldListDocument& FieldListDocument::AddField(std::unique_ptr<FieldBase> field) {
  fields_.push_back(std::move(field));
  return *this;
}

FieldListDocument& FieldListDocument::AddField(std::unique_ptr<FilteredCompositeField> field) {
  composites_.push_back(std::move(field));
  return *this;
}

void FieldListDocument::AddIDField() { fields_.push_back(NewIDField(id_)); }

std::unique_ptr<FieldBase> FieldListDocument::NewIDField(std::string id) {
  return std::make_unique<TextField>(
      std::string(kIDFieldName), std::vector<uint64_t>{}, std::move(id),
      analysed::FieldIndexingOptions(analysed::FieldIndexingOptions::kIndexField | analysed::FieldIndexingOptions::kStoreField),
      nullptr);
}

void FieldListDocument::VisitFields(const analysed::FieldVisitor& visitor) const {
  for (const auto& field : fields_) visitor(*field);
}

void FieldListDocument::VisitComposite(const analysed::CompositeFieldVisitor& visitor) const {
  for (const auto& composite : composites_) visitor(*composite);
}

uint64_t FieldListDocument::NumPlainTextBytes() const {
  uint64_t total = 0;
  for (const auto& field : fields_) total += field->NumPlainTextBytes();
  // A field is counted once for itself and again for each composite that includes it, so a 10-byte
  // field under "_all" adds 20.
  for (const auto& composite : composites_) {
    for (const auto& field : fields_) {
      if (composite->Includes(field->Name())) total += field->NumPlainTextBytes();
    }
  }
  return total;
}

uint64_t FieldListDocument::Size() const {
  // An estimate: a fixed amount per document, plus the ID, plus each field's and each composite's
  // own estimate.
  uint64_t total = kDocumentFixedSize + id_.size();
  for (const auto& field : fields_) total += field->Size();
  for (const auto& composite : composites_) total += composite->Size();
  return total;
}

}  // namespace nimbo::document
