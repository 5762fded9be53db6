/*
 * Rewrites the word in place with a write index that never passes the read index. It maps letter
 * variants to their Sorani forms and drops each code point the switch skips with continue.
 */
#include "analysis/lang/ckb/sorani.h"

#include <unicode/uchar.h>

namespace nimbo::analysis::lang::ckb {
namespace {

constexpr char32_t kYeh = 0x064A, kDotlessYeh = 0x0649, kFarsiYeh = 0x06CC;
constexpr char32_t kKaf = 0x0643, kKeheh = 0x06A9;
constexpr char32_t kHeh = 0x0647, kAe = 0x06D5, kTehMarbuta = 0x0629, kHehDoachashmee = 0x06BE;
constexpr char32_t kReh = 0x0631, kRreh = 0x0695, kRrehAbove = 0x0692;
constexpr char32_t kZwnj = 0x200C, kTatweel = 0x0640;

}  // namespace

void NormalizeSorani(token::TermRunes& word) {
  auto& s = word.storage();
  // In place, left to right: a rewrite may look at the code point just
  // written before it.
  size_t write = 0;
  for (size_t read = 0; read < s.size(); ++read) {
    char32_t c = s[read];
    // Positions refer to the input, not the output. A heh followed only by dropped characters,
    // such as a haraka, is not last and stays heh; likewise, reh is rewritten only at input
    // position 0.
    const bool last = read + 1 == s.size();
    switch (c) {
      case kYeh: case kDotlessYeh: c = kFarsiYeh; break;
      case kKaf: c = kKeheh; break;
      case kHeh: if (last) c = kAe; break;
      case kTehMarbuta: c = kAe; break;
      case kHehDoachashmee: c = kHeh; break;
      case kReh: if (read == 0) c = kRreh; break;
      case kRrehAbove: c = kRreh; break;
      case kZwnj:
        // This looks at the output, so a heh doachashmee already rewritten to heh becomes ae when
        // a zero width non-joiner follows it.
        if (write > 0 && s[write - 1] == kHeh) s[write - 1] = kAe;
        continue;
      case kTatweel: continue;
      default:
        if (c >= 0x064B && c <= 0x0652) continue;  // harakat
        if (u_charType(static_cast<UChar32>(c)) == U_FORMAT_CHAR) continue;
        break;
    }
    s[write++] = c;
  }
  s.resize(write);
}

}  // namespace nimbo::analysis::lang::ckb
