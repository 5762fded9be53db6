#pragma once
// A walked document: its ID, its fields in walk order and its composite
// fields. Owns every field.

#include <memory>
#include <string>
#include <vector>

#include "analysed/document.h"
#include "document/composite_field.h"
#include "document/field.h"

namespace nimbo::document {

class Document final : public analysed::Document {
 public:
  explicit Document(std::string id) : id_(std::move(id)) {}

  std::string_view ID() const override { return id_; }
  void SetID(std::string id) { id_ = std::move(id); }

  Document& AddField(std::unique_ptr<Field> field);
  Document& AddField(std::unique_ptr<CompositeField> field);
  // Appends the text field "_id" holding the ID (indexed and stored, no
  // analyzer).
  void AddIDField() override;

  void VisitFields(const analysed::FieldVisitor& visitor) const override;
  void VisitComposite(const analysed::CompositeFieldVisitor& visitor) const override;
  bool HasComposite() const override { return !composites_.empty(); }
  // The fields' plain-text bytes plus, per composite field, those of the
  // fields it includes.
  uint64_t NumPlainTextBytes() const override;
  uint64_t Size() const override;

  size_t NumFields() const { return fields_.size(); }
  const Field& FieldAt(size_t i) const { return *fields_[i]; }

 private:
  std::string id_;
  std::vector<std::unique_ptr<Field>> fields_;
  std::vector<std::unique_ptr<CompositeField>> composites_;
};

}  // namespace nimbo::document
