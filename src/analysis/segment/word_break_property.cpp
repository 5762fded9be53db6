/*
 * Derives a one-byte CharProperties value per code point from ICU data: the Word_Break value
 * mapped onto WordBreak, plus flags for Extended_Pictographic, ideographic-like characters and
 * letters. Values for U+0000 to U+FFFF are computed once into a table on first use, and the ASCII
 * letter-and-digit table is taken from that table. Code points above the BMP are computed on every
 * call. The function-local statics are initialized once even under concurrent first calls and are
 * only read afterwards.
 */
#include "analysis/segment/word_break_property.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <array>
#include <memory>

namespace nimbo::analysis::segment {
namespace {

WordBreak fromIcu(int32_t value) {
  switch (value) {
    case U_WB_CR: return WordBreak::CR;
    case U_WB_LF: return WordBreak::LF;
    case U_WB_NEWLINE: return WordBreak::Newline;
    case U_WB_EXTEND: return WordBreak::Extend;
    case U_WB_ZWJ: return WordBreak::ZWJ;
    case U_WB_REGIONAL_INDICATOR: return WordBreak::RegionalIndicator;
    case U_WB_FORMAT: return WordBreak::Format;
    case U_WB_KATAKANA: return WordBreak::Katakana;
    case U_WB_HEBREW_LETTER: return WordBreak::HebrewLetter;
    case U_WB_ALETTER: return WordBreak::ALetter;
    case U_WB_SINGLE_QUOTE: return WordBreak::SingleQuote;
    case U_WB_DOUBLE_QUOTE: return WordBreak::DoubleQuote;
    case U_WB_MIDNUMLET: return WordBreak::MidNumLet;
    case U_WB_MIDLETTER: return WordBreak::MidLetter;
    case U_WB_MIDNUM: return WordBreak::MidNum;
    case U_WB_NUMERIC: return WordBreak::Numeric;
    case U_WB_EXTENDNUMLET: return WordBreak::ExtendNumLet;
    case U_WB_WSEGSPACE: return WordBreak::WSegSpace;
    // Every ICU value without a case here, including the retired emoji values, becomes Other.
    default: return WordBreak::Other;
  }
}

CharProperties compute(UChar32 c) {
  const WordBreak wb = fromIcu(u_getIntPropertyValue(c, UCHAR_WORD_BREAK));
  uint8_t bits = static_cast<uint8_t>(wb);
  if (u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC)) bits |= CharProperties::kExtendedPictographic;
  UErrorCode status = U_ZERO_ERROR;
  // If the script lookup fails, the Hiragana and Katakana test is false, and only the Ideographic
  // property or a Katakana Word_Break value can set the flag.
  const UScriptCode script = uscript_getScript(c, &status);
  // Only letters (general category L) of the Hiragana and Katakana scripts count, so other
  // characters of those scripts do not set kIdeographic.
  if (u_hasBinaryProperty(c, UCHAR_IDEOGRAPHIC) || wb == WordBreak::Katakana ||
      (U_SUCCESS(status) && (script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA) &&
       (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0)) {
    bits |= CharProperties::kIdeographic;
  }
  if ((U_GET_GC_MASK(c) & U_GC_L_MASK) != 0 || wb == WordBreak::ALetter || wb == WordBreak::HebrewLetter) {
    bits |= CharProperties::kLetter;
  }
  return CharProperties{bits};
}

using BmpTable = std::array<CharProperties, 0x10000>;

const BmpTable& bmpTable() {
  static const std::unique_ptr<const BmpTable> table = [] {
    auto t = std::make_unique<BmpTable>();
    // The loop covers every value below 0x10000, surrogate code points included, so any BMP index
    // is a valid entry.
    for (UChar32 c = 0; c < 0x10000; ++c) (*t)[c] = compute(c);
    return std::unique_ptr<const BmpTable>(std::move(t));
  }();
  return *table;
}

using AsciiTable = std::array<uint8_t, 256>;

const AsciiTable& asciiAlnumTable() {
  static const AsciiTable table = [] {
    AsciiTable t{};
    for (int c = 0; c < 0x80; ++c) {
      // Reading from bmpTable keeps these entries equal to PropertiesOf. The loop stops at 0x7F,
      // so bytes from 0x80 up stay 0.
      const CharProperties props = bmpTable()[c];
      if (props.Class() == WordBreak::ALetter || props.Class() == WordBreak::Numeric) t[c] = props.bits;
    }
    return t;
  }();
  return table;
}

}  // namespace

const CharProperties* BmpPropertyTable() { return bmpTable().data(); }

const uint8_t* AsciiAlnumTable() { return asciiAlnumTable().data(); }

CharProperties PropertiesOf(char32_t c) {
  if (c < 0x10000) return bmpTable()[c];
  // Values above U+10FFFF are not code points; their bits are all zero, which reads as Other with
  // no flags.
  if (c > 0x10FFFF) return CharProperties{};
  // These results are not cached, so each lookup of a supplementary code point queries ICU again.
  return compute(static_cast<UChar32>(c));
}

}  // namespace nimbo::analysis::segment
