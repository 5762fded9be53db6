#include "analysis/lang/ar/arabic.h"

namespace nimbo::analysis::lang::ar {

void NormalizeArabic(token::TermRunes& word) {
  auto& runes = word.storage();
  size_t write = 0;
  for (char32_t c : runes) {
    switch (c) {
      case 0x0622: case 0x0623: case 0x0625: c = 0x0627; break;  // alef with madda / hamza -> alef
      case 0x0629: c = 0x0647; break;                             // teh marbuta -> heh
      case 0x0649: c = 0x064A; break;                             // alef maksura -> yeh
      default: break;
    }
    if (c == 0x0640 || (c >= 0x064B && c <= 0x0652)) continue;   // tatweel, harakat
    runes[write++] = c;
  }
  runes.resize(write);
}

}  // namespace nimbo::analysis::lang::ar
