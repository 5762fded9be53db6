#include "analysis/token_frequency.h"

namespace nimbo::analysis {

analysed::TokenFrequencies TokenFrequency(const TokenStream& tokens, const std::vector<uint64_t>& arrayPositions,
                                       analysed::FieldIndexingOptions options) {
  analysed::TokenFrequencies result(tokens.size());
  const bool countFrequency = !options.SkipFreqNorm();
  if (!options.IncludeTermVectors()) {
    for (const Token& token : tokens) {
      const uint32_t entry = result.Entry(token.Term);
      if (countFrequency) result.AddFrequency(entry, 1);
    }
    return result;
  }
  std::vector<uint32_t> entries;
  std::vector<analysed::TokenLocation> locations;
  entries.reserve(tokens.size());
  locations.reserve(tokens.size());
  for (const Token& token : tokens) {
    const uint32_t entry = result.Entry(token.Term);
    if (countFrequency) result.AddFrequency(entry, 1);
    entries.push_back(entry);
    locations.push_back(analysed::TokenLocation{
        .ArrayPositions = arrayPositions, .Start = token.Start, .End = token.End, .Position = token.Position});
  }
  // Grouped, each term's locations are one contiguous run.
  result.AppendLocationsGrouped(entries, locations);
  return result;
}

}  // namespace nimbo::analysis
