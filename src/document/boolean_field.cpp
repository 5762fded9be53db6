#include "document/boolean_field.h"

#include <fmt/core.h>

namespace nimbo::document {

Result<bool> BooleanField::Boolean() const {
  if (value_.size() != 1) return Fail(fmt::format("boolean field has {} bytes", value_.size()));
  return value_ == "T";
}

void BooleanField::Analyze() {
  analysis::Token token;
  token.End = static_cast<int64_t>(value_.size());
  token.Term = value_;
  token.Position = 1;
  token.Type = analysis::TokenType::Boolean;
  setAnalysis({token});
}

}  // namespace nimbo::document
