#include "analysis/lang/hi/hindi.h"

namespace nimbo::analysis::lang::hi {
namespace {

// Single code point replacements; 0 means "remove".
char32_t replacement(char32_t c) {
  switch (c) {
    case 0x0901: return 0x0902;  // chandrabindu -> anusvara
    case 0x093C: return 0;       // nukta
    case 0x0929: return 0x0928;  // nukta consonants -> base consonants
    case 0x0931: return 0x0930;
    case 0x0934: return 0x0933;
    case 0x0958: return 0x0915;
    case 0x0959: return 0x0916;
    case 0x095A: return 0x0917;
    case 0x095B: return 0x091C;
    case 0x095C: return 0x0921;
    case 0x095D: return 0x0922;
    case 0x095E: return 0x092B;
    case 0x095F: return 0x092F;
    case 0x200D: case 0x200C: return 0;  // ZWJ, ZWNJ
    case 0x094D: return 0;               // virama
    case 0x0945: case 0x0946: return 0x0947;  // chandra and short e signs -> e sign
    case 0x0949: case 0x094A: return 0x094B;  // chandra and short o signs -> o sign
    case 0x090D: case 0x090E: return 0x090F;  // chandra and short e -> e
    case 0x0911: case 0x0912: return 0x0913;  // chandra and short o -> o
    case 0x0972: return 0x0905;               // candra a -> a
    case 0x0906: return 0x0905;               // long independent vowels -> short
    case 0x0908: return 0x0907;
    case 0x090A: return 0x0909;
    case 0x0960: return 0x090B;
    case 0x0961: return 0x090C;
    case 0x0910: return 0x090F;
    case 0x0914: return 0x0913;
    case 0x0940: return 0x093F;               // long dependent vowels -> short
    case 0x0942: return 0x0941;
    case 0x0944: return 0x0943;
    case 0x0963: return 0x0962;
    case 0x0948: return 0x0947;
    case 0x094C: return 0x094B;
    default: return c;
  }
}

}  // namespace

void NormalizeHindi(token::TermRunes& word) {
  auto& s = word.storage();
  size_t write = 0;
  for (size_t read = 0; read < s.size(); ++read) {
    char32_t c = s[read];
    // Dead n (na + virama) -> anusvara.
    if (c == 0x0928 && read + 1 < s.size() && s[read + 1] == 0x094D) {
      s[write++] = 0x0902;
      ++read;
      continue;
    }
    c = replacement(c);
    if (c != 0) s[write++] = c;
  }
  s.resize(write);
}

}  // namespace nimbo::analysis::lang::hi
