#pragma once
// The document model's document: its ID, its concrete fields as a list in
// the order they were added (the walk's order) and its composite fields.
// Owns every field; engines see it through analysed::Document.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysed/document.h"
#include "document/field_base.h"
#include "document/filtered_composite_field.h"

namespace nimbo::document {

// The field that holds a document's identifier in every engine.
inline constexpr std::string_view kIDFieldName = "_id";

class FieldListDocument final : public analysed::Document {
 public:
  explicit FieldListDocument(std::string id) : id_(std::move(id)) {}

  std::string_view ID() const override { return id_; }
  void SetID(std::string id) { id_ = std::move(id); }

  FieldListDocument& AddField(std::unique_ptr<FieldBase> field);
  FieldListDocument& AddField(std::unique_ptr<FilteredCompositeField> field);
  // Appends the text field "_id" holding the ID (indexed and stored, no
  // analyzer).
  void AddIDField() override;
  // The field AddIDField appends, for engines that keep it beside a document.
  static std::unique_ptr<FieldBase> NewIDField(std::string id);

  void VisitFields(const analysed::FieldVisitor& visitor) const override;
  void VisitComposite(const analysed::CompositeFieldVisitor& visitor) const override;
  bool HasComposite() const override { return !composites_.empty(); }
  // The fields' plain-text bytes plus, per composite field, those of the
  // fields it includes.
  uint64_t NumPlainTextBytes() const override;
  uint64_t Size() const override;

  size_t NumFields() const { return fields_.size(); }
  const FieldBase& FieldAt(size_t i) const { return *fields_[i]; }

 private:
  std::string id_;
  std::vector<std::unique_ptr<FieldBase>> fields_;
  std::vector<std::unique_ptr<FilteredCompositeField>> composites_;
};

}  // namespace nimbo::document
