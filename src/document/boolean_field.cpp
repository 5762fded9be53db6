/*
 * Decodes a boolean field's one-byte value, where only "T" reads true and any other single byte
 * reads false, and indexes the value as one token.
 */
#include "document/boolean_field.h"

#include <fmt/core.h>

namespace nimbo::document {

Result<bool> BooleanField::Boolean() const {
  if (value_.size() != 1) return Fail(fmt::format("boolean field has {} bytes", value_.size()));
  return value_ == "T";
}

void BooleanField::Analyze() { analyzeAsOneToken(analysis::TokenType::Boolean); }

}  // namespace nimbo::document
