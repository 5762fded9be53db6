#include "document/text_field.h"

namespace nimbo::document {

TextField::TextField(std::string name, std::vector<uint64_t> arrayPositions, std::string text,
                     analysed::FieldIndexingOptions options, std::shared_ptr<const analysis::Analyzer> analyzer)
    : FieldBase(std::move(name), std::move(arrayPositions), options, std::move(text)), analyzer_(std::move(analyzer)) {}

void TextField::Analyze() {
  // Analyzers read the value without changing it, so the stored value needs
  // no copy.
  if (analyzer_) {
    setAnalysis(analyzer_->Analyze(value_));
    return;
  }
  analyzeAsOneToken(analysis::TokenType::AlphaNumeric);
}

}  // namespace nimbo::document
