#include "analysis/token_frequency.h"

namespace nimbo::analysis {

index::TokenFrequencies TokenFrequency(const TokenStream& tokens, const std::vector<uint64_t>& arrayPositions,
                                       index::FieldIndexingOptions options) {
  index::TokenFrequencies result(tokens.size());
  const bool countFrequency = !options.SkipFreqNorm();
  const bool keepLocations = options.IncludeTermVectors();
  for (const Token& token : tokens) {
    index::TokenFreq& entry = result.Entry(token.Term);
    if (keepLocations) {
      entry.Locations.push_back(index::TokenLocation{
          .Field = {}, .ArrayPositions = arrayPositions, .Start = token.Start, .End = token.End,
          .Position = token.Position});
    }
    if (countFrequency) entry.SetFrequency(entry.Frequency() + 1);
  }
  return result;
}

}  // namespace nimbo::analysis
