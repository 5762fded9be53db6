#pragma once
// Registers the general-purpose token filters and filter types.

namespace nimbo::analysis::token {

void RegisterTokenFilters();

}  // namespace nimbo::analysis::token
