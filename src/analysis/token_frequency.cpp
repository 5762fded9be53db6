#include "analysis/token_frequency.h"

namespace nimbo::analysis {

analysed::TokenFrequencies TokenFrequency(const TokenStream& tokens, const std::vector<uint64_t>& arrayPositions,
                                       analysed::FieldIndexingOptions options) {
  // The terms' bytes bound the arena's: reserved at once, it never grows
  // (and copies) term by term.
  size_t termBytes = 0;
  for (const Token& token : tokens) termBytes += token.Term.size();
  analysed::TokenFrequencies result(tokens.size(), termBytes);
  const bool countFrequency = !options.SkipFreqNorm();
  if (!options.IncludeTermVectors()) {
    for (const Token& token : tokens) {
      const uint32_t entry = result.Entry(token.Term);
      if (countFrequency) result.AddFrequency(entry, 1);
    }
    return result;
  }
  std::vector<uint32_t> entries;
  entries.reserve(tokens.size());
  for (const Token& token : tokens) {
    const uint32_t entry = result.Entry(token.Term);
    if (countFrequency) result.AddFrequency(entry, 1);
    entries.push_back(entry);
  }
  // Grouped, each term's locations are one contiguous run.
  result.AppendLocationsGrouped(entries, arrayPositions, [&tokens](size_t i) -> const Token& { return tokens[i]; });
  return result;
}

}  // namespace nimbo::analysis
