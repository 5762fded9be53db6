/*
 * Resolves the field and analyzer for a match-style query, falling back to the mapping's choices,
 * and runs the analyzer over the query text.
 */
#include "search/query/analyzed_text.h"

#include <fmt/format.h>

#include "analysis/analyzer.h"
#include "mapping/index_mapping.h"

namespace nimbo::search {

Result<AnalyzedText> AnalyzeQueryText(const mapping::IndexMapping& mapping, std::string_view field,
                                      std::string_view analyzer, std::string_view text) {
  AnalyzedText out;
  out.Field = field.empty() ? mapping.DefaultSearchField() : std::string(field);
  // The field is settled first because the mapping's analyzer choice depends on it. An empty field
  // therefore takes the analyzer of the default search field.
  const std::string analyzerName = analyzer.empty() ? mapping.AnalyzerNameForPath(out.Field) : std::string(analyzer);
  const auto resolved = mapping.AnalyzerNamed(analyzerName);
  if (resolved == nullptr) return Fail(fmt::format("no analyzer named '{}' registered", analyzer));
  out.Tokens = resolved->Analyze(text);
  return out;
}

}  // namespace nimbo::search
