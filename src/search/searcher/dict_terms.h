#pragma once
// Gathering the candidate terms of a multi-term searcher from one of the
// field's dictionaries: the step every such searcher shares before it
// hands the terms to the multi-term searcher.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/field_dict.h"
#include "util/error.h"

namespace nimbo::search {

// Keeps only the terms it accepts.
using TermFilter = std::function<bool(std::string_view term)>;

// The terms of the dictionary `opened` (an error opening it is returned),
// in its order, those that `keep` accepts when it is given. With
// `limitField` the walk fails with the clause-limit error naming that
// field as soon as the kept terms exceed DisjunctionMaxClauseCount(). The
// dictionary is closed before returning; an error from closing it is
// returned when nothing failed before.
Result<std::vector<std::string>> CollectDictTerms(Result<std::unique_ptr<index::FieldDict>> opened,
                                                  std::optional<std::string_view> limitField,
                                                  const TermFilter& keep = nullptr);

}  // namespace nimbo::search
