#pragma once
// "normalize_unicode": applies one Unicode normalization form ("form":
// "nfc", "nfd", "nfkc" or "nfkd", required) to each term. A term that is
// already normalized is left as it is, without copying. Invalid UTF-8 is
// handled as ICU's UTF-8 normalizer does: ill-formed sequences are passed
// through unchanged.

#include <unicode/normalizer2.h>

#include <memory>
#include <string_view>

#include "analysis/token_filter.h"
#include "registry/component_kind.h"


namespace nimbo::analysis::token {

inline constexpr std::string_view kNormalizeUnicodeName = "normalize_unicode";

class NormalizeUnicodeFilter final : public TokenFilter {
 public:
  // `normalizer` is one of ICU's process-wide instances (never freed).
  explicit NormalizeUnicodeFilter(const icu::Normalizer2* normalizer) : normalizer_(normalizer) {}
  TokenStream Filter(TokenStream input) const override;

 private:
  const icu::Normalizer2* normalizer_;
};

Result<std::shared_ptr<const TokenFilter>> NewNormalizeUnicodeFilter(const boost::json::object& config,
                                                                     registry::Cache& cache);

}  // namespace nimbo::analysis::token
