#pragma once
// A number, kept as the prefix-coded sortable form of the double.

#include "document/field_base.h"

namespace nimbo::document {

class NumericField final : public FieldBase, public analysed::NumericValue {
 public:
  NumericField(std::string name, std::vector<uint64_t> arrayPositions, double number,
               analysed::FieldIndexingOptions options);
  NumericField(std::string name, std::vector<uint64_t> arrayPositions, EncodedValue value,
               analysed::FieldIndexingOptions options)
      : FieldBase(std::move(name), std::move(arrayPositions), options, std::move(value.bytes)) {}

  Result<double> Number() const override;
  char EncodedFieldType() const override { return 'n'; }
  uint64_t NumPlainTextBytes() const override { return 8; }
  // The value at shift 0 and re-coded at shifts 4, 8, ... 60.
  void Analyze() override;
};

}  // namespace nimbo::document
