/*
 * Stores a double as its sortable 64-bit integer, prefix-coded at shift 0. Number reverses both
 * steps, and Analyze adds the shifted codes.
 */
#include "document/numeric_field.h"

#include "numeric/float_sortable.h"
#include "numeric/prefix_coded.h"

namespace nimbo::document {
namespace {

constexpr unsigned kPrecisionStep = 4;

}  // namespace

NumericField::NumericField(std::string name, std::vector<uint64_t> arrayPositions, double number,
                           analysed::FieldIndexingOptions options)
    : FieldBase(std::move(name), std::move(arrayPositions), options,
                numeric::MustNewPrefixCodedInt64(numeric::Float64ToInt64(number), 0)) {}

Result<double> NumericField::Number() const {
  // Bytes given through the EncodedValue constructor are never checked, so a malformed value fails
  // only here.
  NIMBO_ASSIGN_OR_RETURN(auto sortable, numeric::PrefixCodedInt64(value_));
  return numeric::Int64ToFloat64(sortable);
}

void NumericField::Analyze() { analyzeShifted(kPrecisionStep); }

}  // namespace nimbo::document
