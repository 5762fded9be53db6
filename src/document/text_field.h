#pragma once
// A text value, analysed by its analyzer (or kept whole without one).

#include <memory>

#include "analysis/analyzer.h"
#include "document/field_base.h"

namespace nimbo::document {

class TextField final : public FieldBase, public analysed::TextValue {
 public:
  // `analyzer` may be null: the whole value is then one term.
  TextField(std::string name, std::vector<uint64_t> arrayPositions, std::string text,
            analysed::FieldIndexingOptions options, std::shared_ptr<const analysis::Analyzer> analyzer);

  std::string_view Text() const override { return value_; }
  const std::shared_ptr<const analysis::Analyzer>& Analyzer() const { return analyzer_; }

  char EncodedFieldType() const override { return 't'; }
  uint64_t NumPlainTextBytes() const override { return value_.size(); }
  void Analyze() override;

 private:
  std::shared_ptr<const analysis::Analyzer> analyzer_;
};

}  // namespace nimbo::document
