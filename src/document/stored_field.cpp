/*
 * Maps the one-byte type that EncodedFieldType reports back to a concrete field, so that a stored
 * value becomes a field again. Text is rebuilt from its raw string with no analyzer. The other
 * kinds take the bytes wrapped in EncodedValue, unchecked, and decode them only when their value
 * is read.
 */
#include "document/stored_field.h"

#include "document/boolean_field.h"
#include "document/date_time_field.h"
#include "document/geo_point_field.h"
#include "document/numeric_field.h"
#include "document/text_field.h"

namespace nimbo::document {
namespace {

constexpr analysed::FieldIndexingOptions kRebuiltText(analysed::FieldIndexingOptions::kIndexField |
                                                      analysed::FieldIndexingOptions::kDocValues);
constexpr analysed::FieldIndexingOptions kRebuiltOther(analysed::FieldIndexingOptions::kIndexField |
                                                       analysed::FieldIndexingOptions::kStoreField |
                                                       analysed::FieldIndexingOptions::kDocValues);

}  // namespace

std::unique_ptr<FieldBase> NewStoredField(char type, std::string name, std::vector<uint64_t> arrayPositions,
                                          std::string value) {
  switch (type) {
    case 't':
      // With a null analyzer, Analyze makes the whole text one AlphaNumeric token.
      return std::make_unique<TextField>(std::move(name), std::move(arrayPositions), std::move(value), kRebuiltText,
                                         nullptr);
    case 'n':
      // A malformed value is not detected here; it shows up as an error from Number.
      return std::make_unique<NumericField>(std::move(name), std::move(arrayPositions),
                                            EncodedValue{std::move(value)}, kRebuiltOther);
    case 'd':
      return std::make_unique<DateTimeField>(std::move(name), std::move(arrayPositions),
                                             EncodedValue{std::move(value)}, kRebuiltOther);
    case 'b':
      return std::make_unique<BooleanField>(std::move(name), std::move(arrayPositions),
                                            EncodedValue{std::move(value)}, kRebuiltOther);
    case 'g':
      return std::make_unique<GeoPointField>(std::move(name), std::move(arrayPositions),
                                             EncodedValue{std::move(value)}, kRebuiltOther);
    // Callers must test for null, because an unknown type byte yields no field rather than an
    // error.
    default:
      return nullptr;
  }
}

}  // namespace nimbo::document
