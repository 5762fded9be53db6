#pragma once
// The character filter "asciifolding": every character that has an ASCII
// rendering (accented and modified Latin letters, ligatures, typographic
// punctuation, superscript, subscript, enclosed and full-width forms) is
// replaced by it; others are copied. Each invalid UTF-8 byte becomes
// U+FFFD, so the output is always valid UTF-8.

#include "analysis/char_filter.h"

namespace nimbo::analysis::charfilter {

class AsciiFoldingFilter final : public CharFilter {
 public:
  std::string Filter(std::string input) const override;
};

}  // namespace nimbo::analysis::charfilter
