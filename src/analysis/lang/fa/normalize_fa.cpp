#include "analysis/lang/fa/persian.h"

namespace nimbo::analysis::lang::fa {

void NormalizePersian(token::TermRunes& word) {
  auto& runes = word.storage();
  size_t write = 0;
  for (char32_t c : runes) {
    switch (c) {
      case 0x06A9: c = 0x0643; break;                // keheh -> kaf
      case 0x06C0: case 0x06C1: c = 0x0647; break;   // heh with yeh above, heh goal -> heh
      case 0x06CC: case 0x06D2: c = 0x064A; break;   // farsi yeh, yeh barree -> yeh
      case 0x0654: continue;                         // hamza above
      default: break;
    }
    runes[write++] = c;
  }
  runes.resize(write);
}

}  // namespace nimbo::analysis::lang::fa
