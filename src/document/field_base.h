#pragma once
// The base of every concrete field kind except the composite one: what they
// share (name, array positions, options, encoded value and, after Analyze,
// the analysis result) behind the analysed::Field interface.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysed/document.h"
#include "analysed/token_frequencies.h"
#include "analysis/token.h"

namespace nimbo::document {

// An already encoded value, as an index stores it; field kinds accept it
// in place of the plain value when fields are rebuilt from storage.
struct EncodedValue {
  std::string bytes;
};

class FieldBase : public analysed::Field {
 public:
  std::string_view Name() const override { return name_; }
  const std::vector<uint64_t>& ArrayPositions() const override { return arrayPositions_; }
  analysed::FieldIndexingOptions Options() const override { return options_; }
  std::string_view Value() const override { return value_; }
  int AnalyzedLength() const override { return analyzedLength_; }
  const analysed::TokenFrequencies& AnalyzedTokenFrequencies() const override { return frequencies_; }
  void ReleaseAnalysis() override;

  // Estimated memory held: a fixed amount per kind plus the name, array
  // positions and value.
  virtual uint64_t Size() const;

 protected:
  FieldBase(std::string name, std::vector<uint64_t> arrayPositions, analysed::FieldIndexingOptions options,
            std::string value)
      : name_(std::move(name)),
        arrayPositions_(std::move(arrayPositions)),
        options_(options),
        value_(std::move(value)) {}

  // Keeps `tokens` as this field's analysis result.
  void setAnalysis(const analysis::TokenStream& tokens);
  // The whole value as the only token, at position 1.
  void analyzeAsOneToken(analysis::TokenType type);
  // Analyses the prefix-coded value as the terms numeric, date-time and geo
  // fields emit: the value re-coded at every `step` from 0 to 63, each a
  // token of its own at position 1; only the value itself when it does not
  // decode.
  void analyzeShifted(unsigned step);

  std::string name_;
  std::vector<uint64_t> arrayPositions_;
  analysed::FieldIndexingOptions options_;
  std::string value_;
  int analyzedLength_ = 0;
  analysed::TokenFrequencies frequencies_;
};

}  // namespace nimbo::document
