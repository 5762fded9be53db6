/*
 * Builds sort values from a field's doc-value terms. UpdateVisitor collects the current hit's
 * terms. Value then filters them by Type, picks one by Mode, or falls back to a low or high
 * sentinel, and clears the list for the next hit. Reverse and WriteJson keep the direction and the
 * missing placement consistent with each other.
 */
#include "search/sort_field.h"

#include "search/sort_numeric_term.h"
#include "util/json_writer.h"

namespace nimbo::search {

std::unique_ptr<SearchSort> SortField::Copy() const {
  return std::make_unique<SortField>(Field, Desc, Type, Mode, Missing);
}

void SortField::Reverse() {
  Desc = !Desc;
  // Swapping along with the direction keeps missing hits at the same end when the order is
  // reversed back.
  Missing = Missing == SortFieldMissingFirst ? SortFieldMissingLast : SortFieldMissingFirst;
}

void SortField::UpdateVisitor(std::string_view field, std::string_view term) {
  // Terms of other fields are ignored. Add reuses a slot's buffer from an earlier hit.
  if (field == Field) terms_.Add().assign(term);
}

template <typename Keep>
std::optional<std::string_view> SortField::choose(Keep keep) const {
  std::optional<std::string_view> chosen;
  for (const std::string& term : terms_) {
    if (!keep(term)) continue;
    if (!chosen) {
      chosen = term;
      // Default mode keeps the first accepted term in the order the terms were visited.
      if (Mode == SortFieldDefault) break;
    } else if ((Mode == SortFieldMin && term < *chosen) || (Mode == SortFieldMax && term > *chosen)) {
      chosen = term;
    }
  }
  return chosen;
}

std::optional<std::string_view> SortField::chooseByType() const {
  const auto all = [](std::string_view) { return true; };
  switch (Type) {
    case SortFieldAsString: return choose(all);
    case SortFieldAsNumber:
    // Number and date sorts consider only full-precision terms. A hit holding only lower-precision
    // terms counts as missing.
    case SortFieldAsDate: return choose(IsFullPrecisionNumber);
    case SortFieldAuto: break;
  }
  // A field whose terms are all numbers sorts by their full-precision
  // codes; one term that is not a number makes the whole field text.
  bool anyNumber = false;
  for (const std::string& term : terms_) {
    const auto shift = ValidPrefixCodedShift(term);
    if (!shift) return choose(all);
    // Terms at shifts 0 and 4 give full-precision codes only. If every term is valid but none has
    // shift 0, all of them are used.
    anyNumber = anyNumber || *shift == 0;
  }
  return anyNumber ? choose(IsFullPrecisionNumber) : choose(all);
}

std::string SortField::Value(const DocumentMatch&) {
  const std::optional<std::string_view> chosen = chooseByType();
  // Without a value the hit goes to the end Missing names: "last" means
  // after every value in the key's own direction.
  std::string value(chosen ? *chosen : (Desc == (Missing == SortFieldMissingLast) ? LowTerm : HighTerm));
  // The value is copied before the clear because chosen views into terms_.
  terms_.Clear();
  return value;
}

void SortField::WriteJson(JsonWriter& w) const {
  // The bare-name form is used only when type, mode and missing all have their defaults.
  if (Type == SortFieldAuto && Mode == SortFieldDefault && Missing == SortFieldMissingLast) {
    if (!Desc) {
      w.String(Field);
      return;
    }
    std::string name;
    name.reserve(Field.size() + 1);
    name.append("-").append(Field);
    w.String(name);
    return;
  }
  w.BeginObject().Key("by").String("field").Key("field").String(Field);
  if (Desc) w.Key("desc").Bool(true);
  if (Missing == SortFieldMissingFirst) w.Key("missing").String("first");
  // The enum value is the index into the word tables.
  if (Mode != SortFieldDefault) w.Key("mode").String(kSortFieldModeWords[Mode]);
  if (Type != SortFieldAuto) w.Key("type").String(kSortFieldTypeWords[Type]);
  w.EndObject();
}

}  // namespace nimbo::search
