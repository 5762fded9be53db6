#include "analysis/token/unique_filter.h"

#include <unordered_set>
#include <vector>

namespace nimbo::analysis::token {

TokenStream UniqueFilter::Filter(TokenStream input) const {
  // Decide first, compact after: the views in `seen` point into the terms,
  // which must not move while the set is in use.
  std::unordered_set<std::string_view> seen;
  seen.reserve(input.size());
  std::vector<bool> keep(input.size());
  for (size_t i = 0; i < input.size(); ++i) keep[i] = seen.insert(input[i].Term).second;
  size_t write = 0;
  for (size_t i = 0; i < input.size(); ++i) {
    if (!keep[i]) continue;
    if (write != i) input[write] = std::move(input[i]);
    ++write;
  }
  input.resize(write);
  return input;
}

}  // namespace nimbo::analysis::token
