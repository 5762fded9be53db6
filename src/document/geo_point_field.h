#pragma once
// A geographic point, kept as the prefix-coded Morton code of its
// longitude and latitude.

#include "document/field_base.h"

namespace nimbo::document {

class GeoPointField final : public FieldBase, public analysed::GeoPointValue {
 public:
  GeoPointField(std::string name, std::vector<uint64_t> arrayPositions, double lon, double lat,
                analysed::FieldIndexingOptions options);
  GeoPointField(std::string name, std::vector<uint64_t> arrayPositions, EncodedValue value,
                analysed::FieldIndexingOptions options)
      : FieldBase(std::move(name), std::move(arrayPositions), options, std::move(value.bytes)) {}

  Result<double> Lon() const override;
  Result<double> Lat() const override;
  char EncodedFieldType() const override { return 'g'; }
  uint64_t NumPlainTextBytes() const override { return 8; }
  // The value at shift 0 and re-coded at shifts 9, 18, ... 63.
  void Analyze() override;
};

}  // namespace nimbo::document
