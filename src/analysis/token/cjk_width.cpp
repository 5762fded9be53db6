/*
 * Folds width variants in a term, working on its code points through TermRunes and writing the
 * result back. Full-width ASCII forms are shifted into the ASCII range, and half-width katakana
 * are looked up in kHalfWidthKatakana. A half-width voiced or semi-voiced mark is composed with
 * the katakana before it through ICU's NFC normalizer when a precomposed form exists; otherwise it
 * becomes the combining mark. Separate read and write indices compact the buffer in place, because
 * composing shrinks it.
 */
#include "analysis/token/cjk_width.h"

#include <unicode/normalizer2.h>

#include "analysis/token/term_rewrite_filter.h"
#include "analysis/token/term_runes.h"

namespace nimbo::analysis::token {
namespace {

// Compatibility forms of U+FF65 to U+FF9D.
constexpr char16_t kHalfWidthKatakana[] = {
    0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC,
    0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7,
    0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1, 0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD,
    0x30CE, 0x30CF, 0x30D2, 0x30D5, 0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4,
    0x30E6, 0x30E8, 0x30E9, 0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3,
};
// Indexed by c - 0xFF65, so there must be one entry per code point of that range.
static_assert(std::size(kHalfWidthKatakana) == 0xFF9D - 0xFF65 + 1);

constexpr char32_t kVoicedMark = 0x3099;
constexpr char32_t kSemiVoicedMark = 0x309A;

const icu::Normalizer2* nfc() {
  // Fetched once through a function-local static; if ICU reports an error, nullptr is kept and
  // marks are then never composed.
  static const icu::Normalizer2* instance = [] {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? n : nullptr;
  }();
  return instance;
}

}  // namespace

void FoldCjkWidth(std::string& term) {
  TermRunes runes(term);
  auto& out = runes.storage();
  size_t write = 0;
  for (size_t read = 0; read < out.size(); ++read) {
    char32_t c = out[read];
    if (c >= 0xFF01 && c <= 0xFF5E) {
      // Example: U+FF21, the full-width A, minus 0xFEE0 gives U+0041.
      c -= 0xFEE0;
    } else if (c >= 0xFF65 && c <= 0xFF9D) {
      c = kHalfWidthKatakana[c - 0xFF65];
    } else if (c == 0xFF9E || c == 0xFF9F) {
      const char32_t mark = c == 0xFF9E ? kVoicedMark : kSemiVoicedMark;
      // Only an already written code point in U+30A6 to U+30FD is tried; composePair returns a
      // negative value when no composed form exists.
      if (write > 0 && out[write - 1] >= 0x30A6 && out[write - 1] <= 0x30FD && nfc() != nullptr) {
        const UChar32 composed = nfc()->composePair(static_cast<UChar32>(out[write - 1]), static_cast<UChar32>(mark));
        if (composed >= 0) {
          out[write - 1] = static_cast<char32_t>(composed);
          // Skipping the write absorbs the mark, so the term is one code point shorter.
          continue;
        }
      }
      c = mark;
    }
    out[write++] = c;
  }
  // Drops the slots left unused by absorbed marks.
  out.resize(write);
  runes.WriteTo(term);
}

void RegisterCjkWidth() { RegisterTermRewriter(std::string(kCjkWidthName), FoldCjkWidth, KeywordPolicy::kIgnore); }

}  // namespace nimbo::analysis::token
