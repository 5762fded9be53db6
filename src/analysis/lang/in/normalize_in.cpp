#include "analysis/lang/in/indic.h"

#include <cstdint>

namespace nimbo::analysis::lang::in {
namespace {

// The nine scripts, each a block of 0x80 code points laid out in parallel.
enum Script : uint16_t {
  kDevanagari = 1 << 0,
  kBengali = 1 << 1,
  kGurmukhi = 1 << 2,
  kGujarati = 1 << 3,
  kOriya = 1 << 4,
  kTamil = 1 << 5,
  kTelugu = 1 << 6,
  kKannada = 1 << 7,
  kMalayalam = 1 << 8,
};
constexpr char32_t kBlockBases[] = {0x0900, 0x0980, 0x0A00, 0x0A80, 0x0B00, 0x0B80, 0x0C00, 0x0C80, 0x0D00};
constexpr char32_t kBlockSize = 0x80;

constexpr int kNone = -1;   // a two-character sequence
constexpr int kZwj = 0xFF;  // the third character is U+200D ZERO WIDTH JOINER

// A base followed by one or two signs that spell one precomposed character,
// as offsets into the block, and the scripts in which the sequence exists.
// Where several rows share a base and first sign, the three-character row
// comes first.
struct Decomposition {
  int base, first, second, composed;
  uint16_t scripts;
};

constexpr Decomposition kDecompositions[] = {
    {0x05, 0x3E, 0x45, 0x11, kDevanagari | kGujarati},  // vowel candra O
    {0x05, 0x3E, 0x46, 0x12, kDevanagari},               // short O
    {0x05, 0x3E, 0x47, 0x13, kDevanagari | kGujarati},  // letter O
    {0x05, 0x3E, 0x48, 0x14, kDevanagari | kGujarati},  // letter AU
    {0x05, 0x3E, kNone, 0x06, kDevanagari | kBengali | kGurmukhi | kGujarati | kOriya},  // AA
    {0x05, 0x45, kNone, 0x72, kDevanagari},              // candra A
    {0x05, 0x45, kNone, 0x0D, kGujarati},                // vowel candra E
    {0x05, 0x46, kNone, 0x04, kDevanagari},              // short A
    {0x05, 0x47, kNone, 0x0F, kGujarati},                // E
    {0x05, 0x48, kNone, 0x10, kGurmukhi | kGujarati},   // AI
    {0x05, 0x49, kNone, 0x11, kDevanagari | kGujarati},  // vowel candra O
    {0x05, 0x4A, kNone, 0x12, kDevanagari},              // short O
    {0x05, 0x4B, kNone, 0x13, kDevanagari | kGujarati},  // O
    {0x05, 0x4C, kNone, 0x14, kDevanagari | kGurmukhi | kGujarati},  // AU
    {0x06, 0x45, kNone, 0x11, kDevanagari | kGujarati},  // vowel candra O
    {0x06, 0x46, kNone, 0x12, kDevanagari},              // short O
    {0x06, 0x47, kNone, 0x13, kDevanagari | kGujarati},  // O
    {0x06, 0x48, kNone, 0x14, kDevanagari | kGujarati},  // AU
    {0x07, 0x57, kNone, 0x08, kMalayalam},               // II
    {0x09, 0x41, kNone, 0x0A, kDevanagari},              // UU
    {0x09, 0x57, kNone, 0x0A, kTamil | kMalayalam},      // UU
    {0x0E, 0x46, kNone, 0x10, kMalayalam},               // AI
    {0x0F, 0x45, kNone, 0x0D, kDevanagari},              // candra E
    {0x0F, 0x46, kNone, 0x0E, kDevanagari},              // short E
    {0x0F, 0x47, kNone, 0x10, kDevanagari},              // AI
    {0x0F, 0x57, kNone, 0x10, kOriya},                   // AI
    {0x12, 0x3E, kNone, 0x13, kMalayalam},               // OO
    {0x12, 0x4C, kNone, 0x14, kTelugu | kKannada},       // AU
    {0x12, 0x55, kNone, 0x13, kTelugu},                  // OO
    {0x12, 0x57, kNone, 0x14, kTamil | kMalayalam},      // AU
    {0x13, 0x57, kNone, 0x14, kOriya},                   // AU
    {0x15, 0x3C, kNone, 0x58, kDevanagari},              // QA
    {0x16, 0x3C, kNone, 0x59, kDevanagari | kGurmukhi},  // KHHA
    {0x17, 0x3C, kNone, 0x5A, kDevanagari | kGurmukhi},  // GHHA
    {0x1C, 0x3C, kNone, 0x5B, kDevanagari | kGurmukhi},  // ZA
    {0x21, 0x3C, kNone, 0x5C, kDevanagari | kBengali | kOriya},  // DDDHA, RRA
    {0x22, 0x3C, kNone, 0x5D, kDevanagari | kBengali | kOriya},  // RHA
    {0x23, 0x4D, kZwj, 0x7A, kMalayalam},                // chillu NN
    {0x24, 0x4D, kZwj, 0x4E, kBengali},                  // khanda TA
    {0x28, 0x3C, kNone, 0x29, kDevanagari},              // NNNA
    {0x28, 0x4D, kZwj, 0x7B, kMalayalam},                // chillu N
    {0x2B, 0x3C, kNone, 0x5E, kDevanagari | kGurmukhi},  // FA
    {0x2F, 0x3C, kNone, 0x5F, kDevanagari | kBengali},   // YYA
    {0x2C, 0x41, 0x41, 0x0B, kTelugu},                   // vocalic R
    {0x30, 0x3C, kNone, 0x31, kDevanagari},              // RRA
    {0x30, 0x4D, kZwj, 0x7C, kMalayalam},                // chillu RR
    {0x32, 0x4D, kZwj, 0x7D, kMalayalam},                // chillu L
    {0x33, 0x3C, kNone, 0x34, kDevanagari},              // LLLA
    {0x33, 0x4D, kZwj, 0x7E, kMalayalam},                // chillu LL
    {0x35, 0x41, kNone, 0x2E, kTelugu},                  // MA
    {0x3E, 0x45, kNone, 0x49, kDevanagari | kGujarati},  // sign candra O
    {0x3E, 0x46, kNone, 0x4A, kDevanagari},              // sign short O
    {0x3E, 0x47, kNone, 0x4B, kDevanagari | kGujarati},  // sign O
    {0x3E, 0x48, kNone, 0x4C, kDevanagari | kGujarati},  // sign AU
    {0x3F, 0x55, kNone, 0x40, kKannada},                 // sign II
    {0x41, 0x41, kNone, 0x42, kGurmukhi},                // sign UU
    {0x46, 0x3E, kNone, 0x4A, kTamil | kMalayalam},      // sign O
    {0x46, 0x42, 0x55, 0x4B, kKannada},                  // sign OO
    {0x46, 0x42, kNone, 0x4A, kKannada},                 // sign O
    {0x46, 0x46, kNone, 0x48, kMalayalam},               // sign AI
    {0x46, 0x55, kNone, 0x47, kTelugu | kKannada},       // sign EE
    {0x46, 0x56, kNone, 0x48, kTelugu | kKannada},       // sign AI
    {0x46, 0x57, kNone, 0x4C, kTamil | kMalayalam},      // sign AU
    {0x47, 0x3E, kNone, 0x4B, kBengali | kOriya | kTamil | kMalayalam},  // sign O, OO
    {0x47, 0x57, kNone, 0x4C, kBengali | kOriya},        // sign AU
    {0x4A, 0x55, kNone, 0x4B, kKannada},                 // sign OO
    {0x72, 0x3F, kNone, 0x07, kGurmukhi},                // I
    {0x72, 0x40, kNone, 0x08, kGurmukhi},                // II
    {0x72, 0x47, kNone, 0x0F, kGurmukhi},                // EE
    {0x73, 0x41, kNone, 0x09, kGurmukhi},                // U
    {0x73, 0x42, kNone, 0x0A, kGurmukhi},                // UU
    {0x73, 0x4B, kNone, 0x13, kGurmukhi},                // OO
};

// The index of the script whose block holds `c`, or -1.
int scriptOf(char32_t c) {
  if (c < kBlockBases[0] || c >= kBlockBases[std::size(kBlockBases) - 1] + kBlockSize) return -1;
  return static_cast<int>((c - kBlockBases[0]) / kBlockSize);
}

}  // namespace

void NormalizeIndic(token::TermRunes& word) {
  auto& s = word.storage();
  for (size_t i = 0; i + 1 < s.size(); ++i) {
    const int script = scriptOf(s[i]);
    if (script < 0 || scriptOf(s[i + 1]) != script) continue;
    const char32_t base = kBlockBases[script];
    const uint16_t flag = static_cast<uint16_t>(1u << script);
    const int ch0 = static_cast<int>(s[i] - base);
    const int ch1 = static_cast<int>(s[i + 1] - base);
    int ch2 = kNone;
    if (i + 2 < s.size()) {
      if (s[i + 2] == 0x200D) ch2 = kZwj;
      else if (scriptOf(s[i + 2]) == script) ch2 = static_cast<int>(s[i + 2] - base);
    }
    for (const Decomposition& d : kDecompositions) {
      if (d.base != ch0 || d.first != ch1 || (d.scripts & flag) == 0) continue;
      if (d.second == kNone) {
        s[i] = base + static_cast<char32_t>(d.composed);
        s.erase(s.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        break;
      }
      if (d.second == ch2) {
        s[i] = base + static_cast<char32_t>(d.composed);
        s.erase(s.begin() + static_cast<std::ptrdiff_t>(i) + 1, s.begin() + static_cast<std::ptrdiff_t>(i) + 3);
        break;
      }
    }
  }
}

}  // namespace nimbo::analysis::lang::in
