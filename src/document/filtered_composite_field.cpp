#include "document/filtered_composite_field.h"

namespace nimbo::document {
namespace {

constexpr uint64_t kCompositeFixedSize = 168;
// Name sets up to this size are scanned rather than searched.
constexpr size_t kScannedNames = 16;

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

namespace {

// Whether `names` holds `name`. Called for every field of every document
// with sets of a few field names, where comparing lengths first rules out
// nearly every name without a tree walk of string comparisons.
bool Holds(const std::set<std::string, std::less<>>& names, std::string_view name) {
  if (names.size() > kScannedNames) return names.contains(name);
  for (const std::string& n : names) {
    if (n.size() == name.size() && n == name) return true;
  }
  return false;
}

}  // namespace

bool FilteredCompositeField::Includes(std::string_view field) const {
  if (Holds(excludedFields_, field)) return false;
  return defaultInclude_ || Holds(includedFields_, field);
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
