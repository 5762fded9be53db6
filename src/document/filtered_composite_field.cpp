#include "document/filtered_composite_field.h"

namespace nimbo::document {
namespace {

constexpr uint64_t kCompositeFixedSize = 168;

}  // namespace

FilteredCompositeField::FilteredCompositeField(std::string name, bool defaultInclude,
                                               std::set<std::string, std::less<>> includedFields,
                                               std::set<std::string, std::less<>> excludedFields,
                                               analysed::FieldIndexingOptions options)
    : name_(std::move(name)),
      defaultInclude_(defaultInclude),
      includedFields_(std::move(includedFields)),
      excludedFields_(std::move(excludedFields)),
      options_(options) {}

bool FilteredCompositeField::Includes(std::string_view field) const {
  if (excludedFields_.contains(field)) return false;
  return defaultInclude_ || includedFields_.contains(field);
}

void FilteredCompositeField::Compose(std::string_view field, int length, const analysed::TokenFrequencies& frequencies) {
  if (!Includes(field)) return;
  totalLength_ += length;
  frequencies_.MergeAll(field, frequencies);
}

void FilteredCompositeField::ReleaseAnalysis() {
  totalLength_ = 0;
  frequencies_ = analysed::TokenFrequencies();
}

uint64_t FilteredCompositeField::Size() const {
  uint64_t total = kCompositeFixedSize + name_.size();
  for (const auto& name : includedFields_) total += 16 + name.size();
  for (const auto& name : excludedFields_) total += 16 + name.size();
  return total;
}

}  // namespace nimbo::document
