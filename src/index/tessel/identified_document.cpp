/*
 * Wraps a shared document and builds its "_id" field from the document's ID at construction. That
 * field is visited after the document's own fields. On destruction, the analysis of every field
 * and composite field is released.
 */
#include "index/tessel/identified_document.h"

#include "document/field_list_document.h"

namespace nimbo::tessel {

IdentifiedDocument::IdentifiedDocument(std::shared_ptr<const analysed::Document> document)
    : document_(std::move(document)),
      idField_(document::FieldListDocument::NewIDField(std::string(document_->ID()))) {}

IdentifiedDocument::~IdentifiedDocument() {
  document_->VisitFields([](analysed::Field& field) { field.ReleaseAnalysis(); });
  document_->VisitComposite([](analysed::CompositeField& field) { field.ReleaseAnalysis(); });
}

void IdentifiedDocument::VisitFields(const analysed::FieldVisitor& visitor) const {
  document_->VisitFields(visitor);
  visitor(*idField_);
}

void IdentifiedDocument::Analyze() const {
  // Asked once, before the walk, rather than for every field.
  const bool composite = HasComposite();
  VisitFields([&](analysed::Field& field) {
    if (!field.Options().IsIndexed()) return;
    field.Analyze();
    // Fields that are not indexed are neither analysed nor composed. "_id" is analysed but never
    // folded into a composite field.
    if (!composite || field.Name() == "_id") return;
    VisitComposite([&](analysed::CompositeField& into) {
      into.Compose(field.Name(), field.AnalyzedLength(), field.AnalyzedTokenFrequencies());
    });
  });
}

}  // namespace nimbo::tessel
