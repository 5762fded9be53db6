/*
 * Fills the square-root table once, during static initialisation, through an immediately invoked
 * lambda.
 */
#include "search/scorer/sqrt_cache.h"

namespace nimbo::search {

const std::array<double, MaxSqrtCache> SqrtCache = [] {
  std::array<double, MaxSqrtCache> table{};
  for (size_t i = 0; i < MaxSqrtCache; ++i) table[i] = std::sqrt(static_cast<double>(i));
  return table;
}();

}  // namespace nimbo::search
