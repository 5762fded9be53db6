#pragma once
// Splitting a layout into literal text and elements, shared by the layout
// parser and formatter.

#include <string_view>

namespace nimbo::analysis::datetime {

enum class LayoutElement {
  None,  // end of layout
  LongMonth, Month, NumMonth, ZeroMonth,
  LongWeekDay, WeekDay,
  Day, UnderDay, ZeroDay,
  Hour, Hour12, ZeroHour12,
  Minute, ZeroMinute, Second, ZeroSecond,
  LongYear, Year,
  PM, pm,
  TZ,
  ISO8601TZ, ISO8601ColonTZ, ISO8601ShortTZ,
  NumTZ, NumColonTZ, NumShortTZ,
  FracSecond0, FracSecond9,
};

struct LayoutChunk {
  std::string_view prefix;  // literal text before the element
  LayoutElement element = LayoutElement::None;
  int fracDigits = 0;        // for the two fraction elements
  std::string_view suffix;   // the rest of the layout after the element
};

// The first element of `layout` with the literal text before it.
LayoutChunk NextLayoutChunk(std::string_view layout);

}  // namespace nimbo::analysis::datetime
