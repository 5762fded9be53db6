/*
 * Applies one ICU normalization form to each term in place. The factory maps the required "form"
 * to one of ICU's shared normalizer instances and wraps it in the filter. Filter checks each term
 * first and builds a new string only for terms that are not already normalized.
 */
#include "analysis/token/normalize_unicode_filter.h"

#include <fmt/core.h>
#include <unicode/bytestream.h>
#include <unicode/normalizer2.h>

#include "registry/config_value.h"

namespace nimbo::analysis::token {

TokenStream NormalizeUnicodeFilter::Filter(TokenStream input) const {
  for (Token& token : input) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::StringPiece term(token.Term.data(), static_cast<int32_t>(token.Term.size()));
    // A failed check counts as not normalized, so the term still goes through normalizeUTF8.
    if (normalizer_->isNormalizedUTF8(term, status) && U_SUCCESS(status)) continue;
    std::string normalized;
    icu::StringByteSink<std::string> sink(&normalized, static_cast<int32_t>(token.Term.size()));
    // Reset before reuse, because ICU calls return at once when the status they are given already
    // holds an error.
    status = U_ZERO_ERROR;
    normalizer_->normalizeUTF8(0, term, sink, nullptr, status);
    // On failure the term keeps its original bytes.
    if (U_SUCCESS(status)) token.Term = std::move(normalized);
  }
  return input;
}

Result<std::shared_ptr<const TokenFilter>> NewNormalizeUnicodeFilter(const boost::json::object& config,
                                                                     registry::Cache&) {
  const std::optional<std::string_view> form = registry::ConfigString(config, "form");
  if (!form) return Fail("must specify form");
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = nullptr;
  if (*form == "nfc") normalizer = icu::Normalizer2::getNFCInstance(status);
  else if (*form == "nfd") normalizer = icu::Normalizer2::getNFDInstance(status);
  else if (*form == "nfkc") normalizer = icu::Normalizer2::getNFKCInstance(status);
  else if (*form == "nfkd") normalizer = icu::Normalizer2::getNFKDInstance(status);
  else return Fail(fmt::format("no form named {}", *form));
  // A form name can be known to the code and still fail when ICU cannot load its data. The ICU
  // error name goes into the message.
  if (U_FAILURE(status) || normalizer == nullptr) {
    return Fail(fmt::format("unicode normalizer {}: {}", *form, u_errorName(status)));
  }
  return std::make_shared<NormalizeUnicodeFilter>(normalizer);
}

}  // namespace nimbo::analysis::token
