/*
 * Finds the next layout element by scanning the layout one character at a time and testing, at
 * each position, the element spellings that start with that character, longest first. The first
 * position that starts an element ends the scan. The text before it becomes the literal prefix and
 * the text after it becomes the suffix. A caller walks a whole layout by feeding each suffix back
 * in until the element comes back as None. A character that starts no element stays literal text.
 */
#include "analysis/datetime/layout_chunks.h"

namespace nimbo::analysis::datetime {
namespace {

bool startsWith(std::string_view s, size_t at, std::string_view prefix) {
  return s.substr(at).starts_with(prefix);
}

bool isDigitAt(std::string_view s, size_t at) { return at < s.size() && s[at] >= '0' && s[at] <= '9'; }

}  // namespace

LayoutChunk NextLayoutChunk(std::string_view layout) {
  for (size_t i = 0; i < layout.size(); ++i) {
    LayoutElement element = LayoutElement::None;
    size_t length = 0;
    int fracDigits = 0;
    switch (layout[i]) {
      case 'J':
        if (startsWith(layout, i, "January")) element = LayoutElement::LongMonth, length = 7;
        else if (startsWith(layout, i, "Jan")) element = LayoutElement::Month, length = 3;
        break;
      case 'M':
        if (startsWith(layout, i, "Monday")) element = LayoutElement::LongWeekDay, length = 6;
        else if (startsWith(layout, i, "Mon")) element = LayoutElement::WeekDay, length = 3;
        else if (startsWith(layout, i, "MST")) element = LayoutElement::TZ, length = 3;
        break;
      case '0':
        // A zero followed by 1 through 6 picks kZeroPadded[digit - 1], so "01" is ZeroMonth and
        // "06" is Year; "00", "07" and a final "0" stay literal.
        if (i + 1 < layout.size() && layout[i + 1] >= '1' && layout[i + 1] <= '6') {
          static constexpr LayoutElement kZeroPadded[] = {
              LayoutElement::ZeroMonth, LayoutElement::ZeroDay,    LayoutElement::ZeroHour12,
              LayoutElement::ZeroMinute, LayoutElement::ZeroSecond, LayoutElement::Year};
          element = kZeroPadded[layout[i + 1] - '1'];
          length = 2;
        }
        break;
      case '1':
        // "15" is tested first, and any other '1' is a one-digit month, so a lone 1 in a layout
        // always reads as a month.
        if (startsWith(layout, i, "15")) element = LayoutElement::Hour, length = 2;
        else element = LayoutElement::NumMonth, length = 1;
        break;
      case '2':
        if (startsWith(layout, i, "2006")) element = LayoutElement::LongYear, length = 4;
        else element = LayoutElement::Day, length = 1;
        break;
      case '_':
        // For "_2006" the underscore stays literal, so the next step of the scan reads "2006" as
        // the long year instead of "_2" followed by "006".
        if (startsWith(layout, i, "_2") && !startsWith(layout, i, "_2006")) {
          element = LayoutElement::UnderDay, length = 2;
        }
        break;
      case '3': element = LayoutElement::Hour12, length = 1; break;
      case '4': element = LayoutElement::Minute, length = 1; break;
      case '5': element = LayoutElement::Second, length = 1; break;
      case 'P':
        if (startsWith(layout, i, "PM")) element = LayoutElement::PM, length = 2;
        break;
      case 'p':
        if (startsWith(layout, i, "pm")) element = LayoutElement::pm, length = 2;
        break;
      case '-':
        // Longest spelling first: testing "-07" first would take "-07:00" as a short zone and
        // leave ":00" as literal text.
        if (startsWith(layout, i, "-07:00")) element = LayoutElement::NumColonTZ, length = 6;
        else if (startsWith(layout, i, "-0700")) element = LayoutElement::NumTZ, length = 5;
        else if (startsWith(layout, i, "-07")) element = LayoutElement::NumShortTZ, length = 3;
        break;
      case 'Z':
        if (startsWith(layout, i, "Z07:00")) element = LayoutElement::ISO8601ColonTZ, length = 6;
        else if (startsWith(layout, i, "Z0700")) element = LayoutElement::ISO8601TZ, length = 5;
        else if (startsWith(layout, i, "Z07")) element = LayoutElement::ISO8601ShortTZ, length = 3;
        break;
      case '.':
        // A fraction is a dot followed by a run of one repeated digit. For ".999999999", j stops
        // ten past the dot, giving length 10 and fracDigits 9. For ".990", the run of nines ends
        // at a 0, which is a digit, so the dot stays literal.
        if (i + 1 < layout.size() && (layout[i + 1] == '0' || layout[i + 1] == '9')) {
          const char digit = layout[i + 1];
          size_t j = i + 1;
          while (j < layout.size() && layout[j] == digit) ++j;
          // ".000" followed by another digit is literal text, not a fraction.
          if (!isDigitAt(layout, j)) {
            element = digit == '0' ? LayoutElement::FracSecond0 : LayoutElement::FracSecond9;
            length = j - i;
            fracDigits = static_cast<int>(j - i - 1);
          }
        }
        break;
      default: break;
    }
    if (element != LayoutElement::None) {
      return LayoutChunk{layout.substr(0, i), element, fracDigits, layout.substr(i + length)};
    }
  }
  // With no element found, the whole layout is the literal prefix, and the empty suffix ends the
  // caller's walk.
  return LayoutChunk{layout, LayoutElement::None, 0, {}};
}

}  // namespace nimbo::analysis::datetime
