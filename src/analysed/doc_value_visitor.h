#pragma once
// The callback through which segments and readers hand out the doc values
// of one document.

#include <functional>
#include <string_view>

namespace nimbo::analysed {

// Called once per value; both views are valid only during the call.
using DocValueVisitor = std::function<void(std::string_view field, std::string_view term)>;

}  // namespace nimbo::analysed
