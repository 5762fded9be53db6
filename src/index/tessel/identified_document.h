#pragma once
// A batch's document together with the "_id" field the engine indexes
// for it. The engine receives documents it shares with the caller and must
// not change their set of fields, so the ID field lives here, visited
// after the document's own fields.
//
// Analysis writes into the fields (analysed::Document allows it); one task
// analyses a document at a time.

#include <memory>

#include "analysed/document.h"
#include "document/field_base.h"

namespace nimbo::tessel {

class IdentifiedDocument final : public analysed::Document {
 public:
  explicit IdentifiedDocument(std::shared_ptr<const analysed::Document> document);
  // The engine is done with the analysis once this goes (the segment is
  // built, or the batch failed): the fields' results are released, since
  // the caller may keep the document much longer.
  ~IdentifiedDocument() override;

  std::string_view ID() const override { return document_->ID(); }
  uint64_t Size() const override { return document_->Size() + idField_->Size(); }
  void VisitFields(const analysed::FieldVisitor& visitor) const override;
  void VisitComposite(const analysed::CompositeFieldVisitor& visitor) const override {
    document_->VisitComposite(visitor);
  }
  bool HasComposite() const override { return document_->HasComposite(); }
  uint64_t NumPlainTextBytes() const override {
    return document_->NumPlainTextBytes() + idField_->NumPlainTextBytes();
  }
  // The ID field is part of this document from its construction.
  void AddIDField() override {}

  // Analyses every indexed field and folds each (but "_id") into the
  // document's composite fields.
  void Analyze() const;

 private:
  std::shared_ptr<const analysed::Document> document_;
  std::unique_ptr<document::FieldBase> idField_;
};

}  // namespace nimbo::tessel
