#pragma once
// Turns the tokens of one field into per-term frequencies and, when the
// field keeps term vectors, locations.

#include <cstdint>
#include <vector>

#include "analysed/field_indexing_options.h"
#include "analysed/token_frequencies.h"
#include "analysis/token.h"

namespace nimbo::analysis {

// Only IncludeTermVectors and SkipFreqNorm of `options` matter: without
// term vectors no locations are kept, with SkipFreqNorm every frequency
// stays 0.
analysed::TokenFrequencies TokenFrequency(const TokenStream& tokens, const std::vector<uint64_t>& arrayPositions,
                                       analysed::FieldIndexingOptions options);

}  // namespace nimbo::analysis
