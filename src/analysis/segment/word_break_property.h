#pragma once
// The per-character data the word segmenter needs: the Word_Break property
// value and the flags that decide a segment's kind. Read from ICU's
// property data; the Basic Multilingual Plane is looked up in a table built
// once on first use (immutable afterwards), the other planes through ICU
// directly. Safe for concurrent use.

#include <cstdint>

namespace nimbo::analysis::segment {

// Word_Break values (Unicode 15). The emoji values that Unicode retired
// (E_Base, E_Modifier, Glue_After_Zwj) have no characters and read as Other.
enum class WordBreak : uint8_t {
  Other,
  CR,
  LF,
  Newline,
  Extend,
  ZWJ,
  RegionalIndicator,
  Format,
  Katakana,
  HebrewLetter,
  ALetter,
  SingleQuote,
  DoubleQuote,
  MidNumLet,
  MidLetter,
  MidNum,
  Numeric,
  ExtendNumLet,
  WSegSpace,
};

// One byte per character: the Word_Break value in the low five bits and
// three flags above it.
struct CharProperties {
  static constexpr uint8_t kClassMask = 0x1f;
  static constexpr uint8_t kExtendedPictographic = 0x20;
  // Ideographs, hiragana and katakana: segments holding one are ideographic.
  static constexpr uint8_t kIdeographic = 0x40;
  // General category L, or a Word_Break letter value.
  static constexpr uint8_t kLetter = 0x80;

  uint8_t bits = 0;

  WordBreak Class() const { return static_cast<WordBreak>(bits & kClassMask); }
  bool Has(uint8_t flag) const { return (bits & flag) != 0; }
};

// Properties of code point `c` (any value; those above U+10FFFF read as Other).
CharProperties PropertiesOf(char32_t c);

// The table behind PropertiesOf for U+0000..U+FFFF (65536 entries), for
// callers that look up every character of a text. Lives for the process.
const CharProperties* BmpPropertyTable();

// 256 entries, one per byte: the property bits of the ASCII characters
// whose Word_Break value is ALetter or Numeric, 0 for every other byte (the
// bytes from 0x80 on included), so that a run of ASCII letters and digits
// is scanned with one lookup per byte. Lives for the process.
const uint8_t* AsciiAlnumTable();

}  // namespace nimbo::analysis::segment
