#pragma once
// Registers the character filters: "asciifolding", "html",
// "zero_width_spaces" and the type "regexp".

namespace nimbo::analysis::charfilter {

void RegisterCharFilters();

}  // namespace nimbo::analysis::charfilter
