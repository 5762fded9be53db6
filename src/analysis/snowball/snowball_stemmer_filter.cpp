/*
 * Implements the Snowball stemming filter and registers one shared instance per language. Filter
 * builds a fresh library stemmer for each call, owned by a unique_ptr with StemmerDeleter, and
 * overwrites each valid UTF-8 term with the stem the library returns. Terms that are invalid, or
 * whose stem comes back null, are left as they were. RegisterSnowballStemmers walks kLanguages and
 * registers, under "stemmer_<code>_snowball", a factory that ignores its configuration.
 */
#include "analysis/snowball/snowball_stemmer_filter.h"

#include <libstemmer.h>

#include <memory>

#include "registry/components.h"
#include "util/utf8.h"

namespace nimbo::analysis::snowball {
namespace {

// The codes form the registered filter names and the second names are passed to sb_stemmer_new as
// algorithm names.
constexpr SnowballLanguage kLanguages[] = {
    {"da", "danish"},    {"de", "german"},    {"en", "english"},   {"es", "spanish"},   {"fi", "finnish"},
    {"fr", "french"},    {"hu", "hungarian"}, {"it", "italian"},   {"nl", "dutch"},     {"no", "norwegian"},
    {"ro", "romanian"},  {"ru", "russian"},   {"sv", "swedish"},   {"tr", "turkish"},
};

struct StemmerDeleter {
  void operator()(sb_stemmer* stemmer) const { sb_stemmer_delete(stemmer); }
};

}  // namespace

std::span<const SnowballLanguage> SnowballLanguages() { return kLanguages; }

TokenStream SnowballStemmerFilter::Filter(TokenStream input) const {
  // An empty stream returns before any stemmer is created.
  if (input.empty()) return input;
  std::unique_ptr<sb_stemmer, StemmerDeleter> stemmer(sb_stemmer_new(algorithm_.c_str(), "UTF_8"));
  // Only an allocation failure gets here: the names are fixed and known.
  if (stemmer == nullptr) return input;
  for (Token& token : input) {
    if (!ValidUtf8(token.Term)) continue;
    // The returned stem lives in the stemmer's own buffer, with its length from sb_stemmer_length,
    // so it is copied into the term before the next call reuses that buffer.
    const sb_symbol* stem = sb_stemmer_stem(stemmer.get(), reinterpret_cast<const sb_symbol*>(token.Term.data()),
                                            static_cast<int>(token.Term.size()));
    if (stem == nullptr) continue;
    // Stems are rarely longer than their terms; assign then reuses the
    // term's storage.
    token.Term.assign(reinterpret_cast<const char*>(stem), static_cast<size_t>(sb_stemmer_length(stemmer.get())));
  }
  return input;
}

void RegisterSnowballStemmers() {
  for (const SnowballLanguage& language : kLanguages) {
    // Built once per language, so every configuration of that language gets the same immutable
    // instance.
    auto filter = std::make_shared<const SnowballStemmerFilter>(std::string(language.algorithm));
    registry::Register<TokenFilter>(
        "stemmer_" + std::string(language.code) + "_snowball",
        [filter](const boost::json::object&, registry::Cache&) -> Result<std::shared_ptr<const TokenFilter>> {
          return filter;
        });
  }
}

}  // namespace nimbo::analysis::snowball
