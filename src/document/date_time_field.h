#pragma once
// An instant, kept as prefix-coded nanoseconds since the Unix epoch. Only
// instants a signed 64-bit nanosecond count can hold are representable.

#include <memory>

#include "document/field_base.h"

namespace nimbo::document {

class DateTimeField final : public FieldBase, public analysed::DateTimeValue {
 public:
  // Fails with "cannot represent %s in this type" outside 1677-09-21 ..
  // 2262-04-11.
  static Result<std::unique_ptr<DateTimeField>> New(std::string name, std::vector<uint64_t> arrayPositions,
                                                   const Instant& instant, analysed::FieldIndexingOptions options);
  DateTimeField(std::string name, std::vector<uint64_t> arrayPositions, EncodedValue value,
                analysed::FieldIndexingOptions options)
      : FieldBase(std::move(name), std::move(arrayPositions), options, std::move(value.bytes)) {}

  // The instant in UTC.
  Result<Instant> DateTime() const override;
  char EncodedFieldType() const override { return 'd'; }
  uint64_t NumPlainTextBytes() const override { return 8; }
  // The value at shift 0 and re-coded at shifts 4, 8, ... 60.
  void Analyze() override;
};

}  // namespace nimbo::document
