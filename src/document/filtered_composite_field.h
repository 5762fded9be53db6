#pragma once
// The composite field kind: a field made of other fields' analysis
// results, such as the catch-all field "_all", that picks the fields it
// folds in by name (a default, an include set and an exclude set). It has
// no value or array positions of its own; Compose folds in the terms of
// every field it includes.

#include <set>
#include <string>

#include "analysed/document.h"

namespace nimbo::document {

class FilteredCompositeField final : public analysed::CompositeField {
 public:
  FilteredCompositeField(std::string name, bool defaultInclude, std::set<std::string, std::less<>> includedFields,
                         std::set<std::string, std::less<>> excludedFields, analysed::FieldIndexingOptions options);

  // Not excluded, and included by default or by name.
  bool Includes(std::string_view field) const;

  std::string_view Name() const override { return name_; }
  const std::vector<uint64_t>& ArrayPositions() const override { return noPositions_; }
  analysed::FieldIndexingOptions Options() const override { return options_; }
  std::string_view Value() const override { return {}; }
  char EncodedFieldType() const override { return 'c'; }
  uint64_t NumPlainTextBytes() const override { return 0; }
  void Analyze() override {}
  // The summed lengths and merged terms of the included fields.
  int AnalyzedLength() const override { return totalLength_; }
  const analysed::TokenFrequencies& AnalyzedTokenFrequencies() const override { return frequencies_; }
  void Compose(std::string_view field, int length, const analysed::TokenFrequencies& frequencies) override;
  void ReleaseAnalysis() override;

  uint64_t Size() const;

 private:
  std::string name_;
  bool defaultInclude_;
  std::set<std::string, std::less<>> includedFields_;
  std::set<std::string, std::less<>> excludedFields_;
  analysed::FieldIndexingOptions options_;
  std::vector<uint64_t> noPositions_;
  int totalLength_ = 0;
  analysed::TokenFrequencies frequencies_;
};

}  // namespace nimbo::document
