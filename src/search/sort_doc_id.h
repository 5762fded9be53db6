#pragma once
// Sorting by external document ID; the collector looks the ID up for every
// hit when a sort order holds this key.

#include "search/search_sort.h"

namespace nimbo::search {

class SortDocID final : public SearchSort {
 public:
  explicit SortDocID(bool desc) : Desc(desc) {}

  std::unique_ptr<SearchSort> Copy() const override { return std::make_unique<SortDocID>(Desc); }
  bool Descending() const override { return Desc; }
  bool RequiresDocID() const override { return true; }
  std::vector<std::string> RequiresFields() const override { return {}; }
  bool RequiresScoring() const override { return false; }
  void Reverse() override { Desc = !Desc; }
  void UpdateVisitor(std::string_view, std::string_view) override {}
  // The hit's ID.
  std::string Value(const DocumentMatch& hit) override;
  // "_id" or "-_id".
  void WriteJson(JsonWriter& w) const override;

  bool Desc = false;
};

}  // namespace nimbo::search
