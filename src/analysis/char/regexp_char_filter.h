#pragma once
// The character filter type "regexp": replaces every match of a pattern by
// a replacement template ($1, ${1}, ${name}, $$; see
// analysis/regexp/replacement.h). "html" and "zero_width_spaces" are fixed
// instances of it. Invalid UTF-8 passes through unchanged outside matches.
//
// Configuration: "regexp" (string, required), "replace" (string, default
// one space).

#include <memory>

#include "analysis/char_filter.h"
#include "analysis/regexp/replacement.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::charfilter {

class RegexpCharFilter final : public CharFilter {
 public:
  explicit RegexpCharFilter(regexp::Replacement replacement) : replacement_(std::move(replacement)) {}

  std::string Filter(std::string input) const override { return replacement_.ReplaceAll(input); }

 private:
  regexp::Replacement replacement_;
};

Result<std::shared_ptr<const CharFilter>> NewRegexpCharFilter(const boost::json::object& config,
                                                              registry::Cache& cache);

// Every HTML or XML tag becomes one space; entities stay as they are.
inline constexpr const char* kHtmlTagPattern =
    R"re(</?[!\w]+((\s+\w+(\s*=\s*(?:".*?"|'.*?'|[^'">\s]+))?)+\s*|\s*)/?>)re";
// U+200C ZERO WIDTH NON-JOINER becomes one space.
inline constexpr const char* kZeroWidthNonJoinerPattern = R"re(\x{200C})re";

}  // namespace nimbo::analysis::charfilter
