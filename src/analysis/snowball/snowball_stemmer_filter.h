#pragma once
// The Snowball stemmers ("stemmer_<code>_snowball"): one filter type,
// parameterised by the algorithm's name in the Snowball C library, that
// replaces each term by its stem. The KeyWord flag is not consulted.
//
// The library's stemmer objects carry working state, so each Filter call
// makes its own; the filter itself stays immutable and shareable.
// Invalid UTF-8: a term that is not valid UTF-8 is passed through unchanged
// rather than handed to the library.

#include <span>
#include <string>
#include <string_view>

#include "analysis/token_filter.h"

namespace nimbo::analysis::snowball {

struct SnowballLanguage {
  std::string_view code;       // as in the filter name, "en"
  std::string_view algorithm;  // the library's name, "english"
};

// The 14 languages served, in filter-name order.
std::span<const SnowballLanguage> SnowballLanguages();

class SnowballStemmerFilter final : public TokenFilter {
 public:
  // `algorithm` must be one the library knows (see SnowballLanguages).
  explicit SnowballStemmerFilter(std::string algorithm) : algorithm_(std::move(algorithm)) {}
  TokenStream Filter(TokenStream input) const override;

 private:
  std::string algorithm_;
};

void RegisterSnowballStemmers();

}  // namespace nimbo::analysis::snowball
