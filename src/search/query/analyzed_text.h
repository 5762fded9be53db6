#pragma once
// The analysis step the match and match-phrase queries share: the field to
// search and the tokens of their text under the analyzer the query names,
// else the one the mapping chooses for the field.

#include <string>
#include <string_view>

#include "analysis/token.h"
#include "util/error.h"

namespace nimbo::mapping {
class IndexMapping;
}

namespace nimbo::search {

struct AnalyzedText {
  std::string Field;
  analysis::TokenStream Tokens;
};

// `field` empty means the mapping's default search field; `analyzer` empty
// means the mapping's analyzer for that field. Fails with
// "no analyzer named '<analyzer>' registered" when the name does not
// resolve (the given name, empty when it came from the mapping).
Result<AnalyzedText> AnalyzeQueryText(const mapping::IndexMapping& mapping, std::string_view field,
                                      std::string_view analyzer, std::string_view text);

}  // namespace nimbo::search
