#pragma once
// Sorting by the doc values of one field. The collector feeds the field's
// terms for each hit through UpdateVisitor; Value then picks one of them
// (filtered by type, chosen by mode) or, when the hit has none, a value
// that puts it first or last as Missing asks.

#include <optional>
#include <string>
#include <string_view>

#include "search/reusable_list.h"
#include "search/search_sort.h"

namespace nimbo::search {

enum SortFieldType : int { SortFieldAuto = 0, SortFieldAsString = 1, SortFieldAsNumber = 2, SortFieldAsDate = 3 };
enum SortFieldMode : int { SortFieldDefault = 0, SortFieldMin = 1, SortFieldMax = 2 };
enum SortFieldMissing : int { SortFieldMissingLast = 0, SortFieldMissingFirst = 1 };

// The words requests use for each value, indexed by the value.
inline constexpr std::string_view kSortFieldTypeWords[] = {"auto", "string", "number", "date"};
inline constexpr std::string_view kSortFieldModeWords[] = {"default", "min", "max"};
inline constexpr std::string_view kSortFieldMissingWords[] = {"last", "first"};

class SortField final : public SearchSort {
 public:
  SortField(std::string field, bool desc, SortFieldType type = SortFieldAuto, SortFieldMode mode = SortFieldDefault,
            SortFieldMissing missing = SortFieldMissingLast)
      : Field(std::move(field)), Desc(desc), Type(type), Mode(mode), Missing(missing) {}

  std::unique_ptr<SearchSort> Copy() const override;
  bool Descending() const override { return Desc; }
  bool RequiresDocID() const override { return false; }
  std::vector<std::string> RequiresFields() const override { return {Field}; }
  bool RequiresScoring() const override { return false; }
  // Flips the direction and swaps missing first/last, so that hits without
  // a value stay at the same end relative to the others once the order is
  // reversed back.
  void Reverse() override;
  void UpdateVisitor(std::string_view field, std::string_view term) override;
  std::string Value(const DocumentMatch& hit) override;
  // The bare field name ("-" first when descending) when every option has
  // its default, else {"by":"field","field",..} with the options that
  // differ from the defaults.
  void WriteJson(JsonWriter& w) const override;

  std::string Field;
  bool Desc = false;
  SortFieldType Type = SortFieldAuto;
  SortFieldMode Mode = SortFieldDefault;
  SortFieldMissing Missing = SortFieldMissingLast;

 private:
  // The term the mode picks among those `keep` accepts, or nullopt.
  template <typename Keep>
  std::optional<std::string_view> choose(Keep keep) const;
  std::optional<std::string_view> chooseByType() const;

  // Terms of the current hit; slots keep their buffers across hits.
  ReusableList<std::string> terms_;
};

}  // namespace nimbo::search
