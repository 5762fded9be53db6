#pragma once
// A boolean, kept as the single byte "T" or "F".

#include "document/field_base.h"

namespace nimbo::document {

class BooleanField final : public FieldBase, public analysed::BooleanValue {
 public:
  BooleanField(std::string name, std::vector<uint64_t> arrayPositions, bool value,
               analysed::FieldIndexingOptions options)
      : FieldBase(std::move(name), std::move(arrayPositions), options, value ? "T" : "F") {}
  BooleanField(std::string name, std::vector<uint64_t> arrayPositions, EncodedValue value,
               analysed::FieldIndexingOptions options)
      : FieldBase(std::move(name), std::move(arrayPositions), options, std::move(value.bytes)) {}

  // Fails with "boolean field has %d bytes" unless the value is one byte.
  Result<bool> Boolean() const override;
  char EncodedFieldType() const override { return 'b'; }
  // The length of the text "true" or "false".
  uint64_t NumPlainTextBytes() const override { return value_ == "T" ? 4 : 5; }
  void Analyze() override;
};

}  // namespace nimbo::document
