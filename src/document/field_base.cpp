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

void FieldBase::analyzeShifted(unsigned step) {
  // The terms are few and distinct (each starts with its shift), so they go
  // straight into the frequencies instead of through a token stream.
  const auto value = numeric::PrefixCodedInt64(value_);
  const size_t count = value ? 63 / step + 1 : 1;
  analysed::TokenFrequencies frequencies(count, count * value_.size());
  const bool countFrequency = !options_.SkipFreqNorm();
  const bool keepLocations = options_.IncludeTermVectors();
  auto add = [&](std::string_view term) {
    const uint32_t entry = frequencies.Entry(term);
    if (countFrequency) frequencies.AddFrequency(entry, 1);
    if (keepLocations) {
      const analysed::TokenLocation location{
          .ArrayPositions = arrayPositions_, .Start = 0, .End = static_cast<int64_t>(term.size()), .Position = 1};
      frequencies.AppendLocations(entry, std::span(&location, 1));
    }
  };
  add(value_);
  if (value) {
    std::string term;  // reused: a code fits the string's inline storage
    for (unsigned shift = step; shift < 64; shift += step) {
      term.clear();
      numeric::AppendPrefixCodedInt64(term, *value, shift);
      add(term);
    }
  }
  analyzedLength_ = static_cast<int>(count);
  frequencies_ = std::move(frequencies);
}

}  // namespace nimbo::document
