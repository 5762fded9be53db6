#include "analysis/lang/in/indic.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <vector>

namespace nimbo::analysis::lang::in {
namespace {

constexpr char32_t kBlocks[] = {0x0900, 0x0980, 0x0A00, 0x0A80, 0x0B00, 0x0B80, 0x0C00, 0x0C80, 0x0D00};
constexpr char32_t kBlockSize = 0x80;

// Spellings that Unicode does not decompose but that write an independent
// vowel as another vowel plus a sign, as offsets into a block: A + sign AA
// is AA, A + sign AI is AI, A + sign AU is AU, O + AU length mark is AU.
struct Join {
  char32_t base, sign, result;
};
constexpr Join kVowelJoins[] = {{0x05, 0x3E, 0x06}, {0x05, 0x48, 0x10}, {0x05, 0x4C, 0x14}, {0x13, 0x57, 0x14}};

struct Composition {
  char32_t first, second, composed;
  bool operator<(const Composition& other) const {
    return first != other.first ? first < other.first : second < other.second;
  }
};

bool isSign(char32_t c) {
  const int8_t type = u_charType(static_cast<UChar32>(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK;
}

// Built once from ICU's canonical decompositions (including the nukta
// letters excluded from canonical composition) and the vowel joins; sorted,
// read-only afterwards.
const std::vector<Composition>& compositions() {
  static const std::vector<Composition> table = [] {
    std::vector<Composition> built;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    for (char32_t block : kBlocks) {
      for (char32_t c = block; c < block + kBlockSize && nfc != nullptr && U_SUCCESS(status); ++c) {
        icu::UnicodeString decomposition;
        if (!nfc->getDecomposition(static_cast<UChar32>(c), decomposition)) continue;
        if (decomposition.countChar32() != 2) continue;
        const auto first = static_cast<char32_t>(decomposition.char32At(0));
        const auto second = static_cast<char32_t>(decomposition.char32At(decomposition.moveIndex32(0, 1)));
        built.push_back({first, second, c});
      }
      for (const Join& join : kVowelJoins) {
        const char32_t base = block + join.base, sign = block + join.sign, result = block + join.result;
        if (u_isalpha(static_cast<UChar32>(base)) && isSign(sign) && u_isalpha(static_cast<UChar32>(result))) {
          built.push_back({base, sign, result});
        }
      }
    }
    std::sort(built.begin(), built.end());
    built.erase(std::unique(built.begin(), built.end(),
                            [](const Composition& a, const Composition& b) { return !(a < b) && !(b < a); }),
                built.end());
    return built;
  }();
  return table;
}

bool inBlocks(char32_t c) { return c >= 0x0900 && c < 0x0D80; }

}  // namespace

void NormalizeIndic(token::TermRunes& word) {
  const std::vector<Composition>& table = compositions();
  auto& s = word.storage();
  size_t write = 0;
  for (size_t read = 0; read < s.size(); ++read) {
    const char32_t c = s[read];
    if (write > 0 && inBlocks(c) && inBlocks(s[write - 1])) {
      const Composition key{s[write - 1], c, 0};
      auto it = std::lower_bound(table.begin(), table.end(), key);
      if (it != table.end() && it->first == key.first && it->second == key.second) {
        s[write - 1] = it->composed;  // may compose again with what follows
        continue;
      }
    }
    s[write++] = c;
  }
  s.resize(write);
}

}  // namespace nimbo::analysis::lang::in
