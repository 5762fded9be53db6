#include "document/field_base.h"

#include "analysis/token_frequency.h"
#include "numeric/prefix_coded.h"

namespace nimbo::document {
namespace {

// Fixed part of a field's estimate: the object with its string and vector
// headers and analysis slots.
constexpr uint64_t kFieldFixedSize = 136;

}  // namespace

uint64_t FieldBase::Size() const {
  return kFieldFixedSize + name_.size() + 8 * arrayPositions_.size() + value_.size();
}

void FieldBase::setAnalysis(const analysis::TokenStream& tokens) {
  analyzedLength_ = static_cast<int>(tokens.size());
  frequencies_ = analysis::TokenFrequency(tokens, arrayPositions_, options_);
}

void FieldBase::ReleaseAnalysis() {
  analyzedLength_ = 0;
  frequencies_ = analysed::TokenFrequencies();
}

void FieldBase::analyzeAsOneToken(analysis::TokenType type) {
  analysis::Token whole;
  whole.End = static_cast<int64_t>(value_.size());
  whole.Term = value_;
  whole.Position = 1;
  whole.Type = type;
  setAnalysis({whole});
}

analysis::TokenStream FieldBase::shiftedTerms(std::string_view prefixCoded, unsigned step, analysis::TokenType type) {
  analysis::TokenStream tokens;
  auto token = [&](std::string term) {
    analysis::Token t;
    t.End = static_cast<int64_t>(term.size());
    t.Term = std::move(term);
    t.Position = 1;
    t.Type = type;
    return t;
  };
  tokens.push_back(token(std::string(prefixCoded)));
  auto value = numeric::PrefixCodedInt64(prefixCoded);
  if (!value) return tokens;
  for (unsigned shift = step; shift < 64; shift += step) {
    tokens.push_back(token(numeric::MustNewPrefixCodedInt64(*value, shift)));
  }
  return tokens;
}

}  // namespace nimbo::document
