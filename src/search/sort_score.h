#pragma once
// Sorting by relevance score. Its sort value is a fixed placeholder:
// SortOrder::Compare reads the hits' scores for this key instead of their
// sort strings.

#include "search/search_sort.h"

namespace nimbo::search {

// The sort value every hit carries for a score key.
inline constexpr std::string_view kScoreSortValue = "_score";

class SortScore final : public SearchSort {
 public:
  explicit SortScore(bool desc) : Desc(desc) {}

  std::unique_ptr<SearchSort> Copy() const override { return std::make_unique<SortScore>(Desc); }
  bool Descending() const override { return Desc; }
  bool RequiresDocID() const override { return false; }
  std::vector<std::string> RequiresFields() const override { return {}; }
  bool RequiresScoring() const override { return true; }
  void Reverse() override { Desc = !Desc; }
  void UpdateVisitor(std::string_view, std::string_view) override {}
  std::string Value(const DocumentMatch&) override { return std::string(kScoreSortValue); }
  // "_score" or "-_score".
  void WriteJson(JsonWriter& w) const override;

  bool Desc = false;
};

}  // namespace nimbo::search
