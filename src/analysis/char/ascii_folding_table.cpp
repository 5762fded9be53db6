#include "analysis/char/ascii_folding_table.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace nimbo::analysis::charfilter {
namespace {

struct Special {
  char32_t c;
  const char* ascii;
};

// Renderings no decomposition gives.
constexpr Special kSpecials[] = {
    // Latin-1 Supplement
    {0x00AB, "\""}, {0x00BB, "\""}, {0x00C6, "AE"}, {0x00D0, "D"}, {0x00D8, "O"}, {0x00DE, "TH"},
    {0x00DF, "ss"}, {0x00E6, "ae"}, {0x00F0, "d"}, {0x00F8, "o"}, {0x00FE, "th"},
    // Latin Extended-A
    {0x0110, "D"}, {0x0111, "d"}, {0x0126, "H"}, {0x0127, "h"}, {0x0131, "i"}, {0x0138, "q"},
    {0x013F, "L"}, {0x0140, "l"}, {0x0141, "L"}, {0x0142, "l"}, {0x0149, "'n"}, {0x014A, "N"},
    {0x014B, "n"}, {0x0152, "OE"}, {0x0153, "oe"}, {0x0166, "T"}, {0x0167, "t"},
    // Latin Extended-B
    {0x0180, "b"}, {0x0181, "B"}, {0x0182, "B"}, {0x0183, "b"}, {0x0186, "O"}, {0x0187, "C"},
    {0x0188, "c"}, {0x0189, "D"}, {0x018A, "D"}, {0x018B, "D"}, {0x018C, "d"}, {0x018E, "E"},
    {0x018F, "A"}, {0x0190, "E"}, {0x0191, "F"}, {0x0192, "f"}, {0x0193, "G"}, {0x0194, "G"},
    {0x0195, "hv"}, {0x0196, "I"}, {0x0197, "I"}, {0x0198, "K"}, {0x0199, "k"}, {0x019A, "l"},
    {0x019C, "M"}, {0x019D, "N"}, {0x019E, "n"}, {0x019F, "O"}, {0x01A2, "OI"}, {0x01A3, "oi"},
    {0x01A4, "P"}, {0x01A5, "p"}, {0x01AB, "t"}, {0x01AC, "T"}, {0x01AD, "t"}, {0x01AE, "T"},
    {0x01B2, "V"}, {0x01B3, "Y"}, {0x01B4, "y"}, {0x01B5, "Z"}, {0x01B6, "z"}, {0x01DD, "e"},
    {0x01F6, "HV"}, {0x01F7, "W"}, {0x021C, "Y"}, {0x021D, "y"}, {0x0220, "N"}, {0x0221, "d"},
    {0x0222, "OU"}, {0x0223, "ou"}, {0x0224, "Z"}, {0x0225, "z"}, {0x0234, "l"}, {0x0235, "n"},
    {0x0236, "t"}, {0x0237, "j"}, {0x0238, "db"}, {0x0239, "qp"}, {0x023A, "A"}, {0x023B, "C"},
    {0x023C, "c"}, {0x023D, "L"}, {0x023E, "T"}, {0x023F, "s"}, {0x0240, "z"}, {0x0243, "B"},
    {0x0244, "U"}, {0x0245, "V"}, {0x0246, "E"}, {0x0247, "e"}, {0x0248, "J"}, {0x0249, "j"},
    {0x024A, "Q"}, {0x024B, "q"}, {0x024C, "R"}, {0x024D, "r"}, {0x024E, "Y"}, {0x024F, "y"},
    // IPA Extensions
    {0x0250, "a"}, {0x0253, "b"}, {0x0254, "o"}, {0x0255, "c"}, {0x0256, "d"}, {0x0257, "d"},
    {0x0258, "e"}, {0x0259, "a"}, {0x025A, "a"}, {0x025B, "e"}, {0x025C, "e"}, {0x025D, "e"},
    {0x025E, "e"}, {0x025F, "j"}, {0x0260, "g"}, {0x0261, "g"}, {0x0262, "G"}, {0x0265, "h"},
    {0x0266, "h"}, {0x0268, "i"}, {0x026A, "I"}, {0x026B, "l"}, {0x026C, "l"}, {0x026D, "l"},
    {0x026F, "m"}, {0x0270, "m"}, {0x0271, "m"}, {0x0272, "n"}, {0x0273, "n"}, {0x0274, "N"},
    {0x0275, "o"}, {0x0276, "OE"}, {0x027C, "r"}, {0x027D, "r"}, {0x027E, "r"}, {0x0280, "R"},
    {0x0281, "R"}, {0x0282, "s"}, {0x0284, "j"}, {0x0287, "t"}, {0x0288, "t"}, {0x0289, "u"},
    {0x028B, "v"}, {0x028C, "v"}, {0x028D, "w"}, {0x028E, "y"}, {0x028F, "Y"}, {0x0290, "z"},
    {0x0291, "z"}, {0x0297, "C"}, {0x0299, "B"}, {0x029A, "e"}, {0x029B, "G"}, {0x029C, "H"},
    {0x029D, "j"}, {0x029E, "k"}, {0x029F, "L"}, {0x02A0, "q"}, {0x02A3, "dz"}, {0x02A5, "dz"},
    {0x02A6, "ts"}, {0x02AA, "ls"}, {0x02AB, "lz"}, {0x02AE, "h"}, {0x02AF, "h"},
    // Phonetic Extensions: small capitals and turned letters
    {0x1D00, "A"}, {0x1D01, "AE"}, {0x1D02, "ae"}, {0x1D03, "B"}, {0x1D04, "C"}, {0x1D05, "D"},
    {0x1D06, "D"}, {0x1D07, "E"}, {0x1D08, "e"}, {0x1D09, "i"}, {0x1D0A, "J"}, {0x1D0B, "K"},
    {0x1D0C, "L"}, {0x1D0D, "M"}, {0x1D0E, "N"}, {0x1D0F, "O"}, {0x1D10, "O"}, {0x1D11, "o"},
    {0x1D12, "o"}, {0x1D13, "o"}, {0x1D14, "oe"}, {0x1D15, "OU"}, {0x1D16, "o"}, {0x1D17, "o"},
    {0x1D18, "P"}, {0x1D19, "R"}, {0x1D1A, "R"}, {0x1D1B, "T"}, {0x1D1C, "U"}, {0x1D1D, "u"},
    {0x1D1E, "u"}, {0x1D1F, "m"}, {0x1D20, "V"}, {0x1D21, "W"}, {0x1D22, "Z"}, {0x1D6B, "ue"},
    {0x1D6C, "b"}, {0x1D6D, "d"}, {0x1D6E, "f"}, {0x1D6F, "m"}, {0x1D70, "n"}, {0x1D71, "p"},
    {0x1D72, "r"}, {0x1D73, "r"}, {0x1D74, "s"}, {0x1D75, "t"}, {0x1D76, "z"}, {0x1D77, "g"},
    {0x1D79, "g"}, {0x1D7A, "th"}, {0x1D7B, "I"}, {0x1D7C, "i"}, {0x1D7D, "p"}, {0x1D7E, "U"},
    {0x1D80, "b"}, {0x1D81, "d"}, {0x1D82, "f"}, {0x1D83, "g"}, {0x1D84, "k"}, {0x1D85, "l"},
    {0x1D86, "m"}, {0x1D87, "n"}, {0x1D88, "p"}, {0x1D89, "r"}, {0x1D8A, "s"}, {0x1D8C, "v"},
    {0x1D8D, "x"}, {0x1D8E, "z"}, {0x1D8F, "a"}, {0x1D91, "d"}, {0x1D92, "e"}, {0x1D93, "e"},
    {0x1D94, "e"}, {0x1D95, "a"}, {0x1D96, "i"}, {0x1D97, "o"}, {0x1D99, "u"},
    // Latin Extended Additional
    {0x1E9A, "a"}, {0x1E9C, "s"}, {0x1E9D, "s"}, {0x1E9E, "SS"}, {0x1EFA, "LL"}, {0x1EFB, "ll"},
    {0x1EFC, "V"}, {0x1EFD, "v"}, {0x1EFE, "Y"}, {0x1EFF, "y"},
    // General Punctuation
    {0x2010, "-"}, {0x2011, "-"}, {0x2012, "-"}, {0x2013, "-"}, {0x2014, "-"}, {0x2015, "-"},
    {0x2016, "||"}, {0x2017, "_"}, {0x2018, "'"}, {0x2019, "'"}, {0x201A, "'"}, {0x201B, "'"},
    {0x201C, "\""}, {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""}, {0x2032, "'"}, {0x2033, "\""},
    {0x2034, "'''"}, {0x2035, "'"}, {0x2036, "\""}, {0x2037, "'''"}, {0x2038, "^"}, {0x2039, "'"},
    {0x203A, "'"}, {0x203B, "*"}, {0x2044, "/"}, {0x2045, "["}, {0x2046, "]"}, {0x204E, "*"},
    {0x204F, ";"}, {0x2052, "%"}, {0x2053, "~"}, {0x2055, "*"},
    // Superscripts and subscripts whose decomposition is not ASCII
    {0x207A, "+"}, {0x207B, "-"}, {0x207C, "="}, {0x208A, "+"}, {0x208B, "-"}, {0x208C, "="},
    // Negative circled and double circled digits
    {0x24EA, "0"}, {0x24EB, "11"}, {0x24EC, "12"}, {0x24ED, "13"}, {0x24EE, "14"}, {0x24EF, "15"},
    {0x24F0, "16"}, {0x24F1, "17"}, {0x24F2, "18"}, {0x24F3, "19"}, {0x24F4, "20"}, {0x24F5, "1"},
    {0x24F6, "2"}, {0x24F7, "3"}, {0x24F8, "4"}, {0x24F9, "5"}, {0x24FA, "6"}, {0x24FB, "7"},
    {0x24FC, "8"}, {0x24FD, "9"}, {0x24FE, "10"}, {0x24FF, "0"},
    // Dingbats
    {0x275B, "'"}, {0x275C, "'"}, {0x275D, "\""}, {0x275E, "\""}, {0x2768, "("}, {0x2769, ")"},
    {0x276A, "("}, {0x276B, ")"}, {0x276C, "<"}, {0x276D, ">"}, {0x276E, "\""}, {0x276F, "\""},
    {0x2770, "<"}, {0x2771, ">"}, {0x2772, "["}, {0x2773, "]"}, {0x2774, "{"}, {0x2775, "}"},
    {0x2776, "1"}, {0x2777, "2"}, {0x2778, "3"}, {0x2779, "4"}, {0x277A, "5"}, {0x277B, "6"},
    {0x277C, "7"}, {0x277D, "8"}, {0x277E, "9"}, {0x277F, "10"}, {0x2780, "1"}, {0x2781, "2"},
    {0x2782, "3"}, {0x2783, "4"}, {0x2784, "5"}, {0x2785, "6"}, {0x2786, "7"}, {0x2787, "8"},
    {0x2788, "9"}, {0x2789, "10"}, {0x278A, "1"}, {0x278B, "2"}, {0x278C, "3"}, {0x278D, "4"},
    {0x278E, "5"}, {0x278F, "6"}, {0x2790, "7"}, {0x2791, "8"}, {0x2792, "9"}, {0x2793, "10"},
    // Latin Extended-C
    {0x2C60, "L"}, {0x2C61, "l"}, {0x2C62, "L"}, {0x2C63, "P"}, {0x2C64, "R"}, {0x2C65, "a"},
    {0x2C66, "t"}, {0x2C67, "H"}, {0x2C68, "h"}, {0x2C69, "K"}, {0x2C6A, "k"}, {0x2C6B, "Z"},
    {0x2C6C, "z"}, {0x2C6E, "M"}, {0x2C71, "v"}, {0x2C72, "W"}, {0x2C73, "w"}, {0x2C74, "v"},
    {0x2C75, "H"}, {0x2C76, "h"}, {0x2C78, "e"}, {0x2C7A, "o"}, {0x2C7E, "S"}, {0x2C7F, "Z"},
    // Supplemental Punctuation
    {0x2E28, "(("}, {0x2E29, "))"},
    // Latin Extended-D
    {0xA728, "TZ"}, {0xA729, "tz"}, {0xA730, "F"}, {0xA731, "S"}, {0xA732, "AA"}, {0xA733, "aa"},
    {0xA734, "AO"}, {0xA735, "ao"}, {0xA736, "AU"}, {0xA737, "au"}, {0xA738, "AV"}, {0xA739, "av"},
    {0xA73A, "AV"}, {0xA73B, "av"}, {0xA73C, "AY"}, {0xA73D, "ay"}, {0xA73E, "C"}, {0xA73F, "c"},
    {0xA740, "K"}, {0xA741, "k"}, {0xA742, "K"}, {0xA743, "k"}, {0xA744, "K"}, {0xA745, "k"},
    {0xA746, "L"}, {0xA747, "l"}, {0xA748, "L"}, {0xA749, "l"}, {0xA74A, "O"}, {0xA74B, "o"},
    {0xA74C, "O"}, {0xA74D, "o"}, {0xA74E, "OO"}, {0xA74F, "oo"}, {0xA750, "P"}, {0xA751, "p"},
    {0xA752, "P"}, {0xA753, "p"}, {0xA754, "P"}, {0xA755, "p"}, {0xA756, "Q"}, {0xA757, "q"},
    {0xA758, "Q"}, {0xA759, "q"}, {0xA75A, "R"}, {0xA75B, "r"}, {0xA75E, "V"}, {0xA75F, "v"},
    {0xA760, "VY"}, {0xA761, "vy"}, {0xA762, "Z"}, {0xA763, "z"}, {0xA766, "TH"}, {0xA767, "th"},
    {0xA779, "D"}, {0xA77A, "d"}, {0xA77B, "F"}, {0xA77C, "f"}, {0xA77D, "G"}, {0xA77E, "G"},
    {0xA77F, "g"}, {0xA780, "L"}, {0xA781, "l"}, {0xA782, "R"}, {0xA783, "r"}, {0xA784, "S"},
    {0xA785, "s"}, {0xA786, "T"}, {0xA787, "t"},
    // Full-width punctuation without an ASCII decomposition
    {0xFF5F, "(("}, {0xFF60, "))"},
};

// Blocks whose characters are folded through their decompositions.
constexpr std::array<std::pair<char32_t, char32_t>, 11> kDerivedRanges = {{
    {0x00A0, 0x024F},  // Latin-1 Supplement, Latin Extended-A and -B
    {0x0250, 0x02AF},  // IPA Extensions
    {0x1D00, 0x1DBF},  // Phonetic Extensions
    {0x1E00, 0x1EFF},  // Latin Extended Additional
    {0x2000, 0x206F},  // General Punctuation
    {0x2070, 0x209F},  // Superscripts and Subscripts
    {0x2460, 0x24FF},  // Enclosed Alphanumerics
    {0x2C60, 0x2C7F},  // Latin Extended-C
    {0xA720, 0xA7FF},  // Latin Extended-D
    {0xFB00, 0xFB06},  // Latin ligatures
    {0xFF01, 0xFF5E},  // Full-width ASCII
}};

struct Entry {
  char32_t c;
  uint8_t length;
  char ascii[4];
};

const char* specialFor(char32_t c) {
  auto it = std::lower_bound(std::begin(kSpecials), std::end(kSpecials), c,
                             [](const Special& s, char32_t v) { return s.c < v; });
  return it != std::end(kSpecials) && it->c == c ? it->ascii : nullptr;
}

// The rendering through the decomposition, or empty.
std::string derive(const icu::Normalizer2& nfkd, char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString decomposed = nfkd.normalize(icu::UnicodeString(static_cast<UChar32>(c)), status);
  if (U_FAILURE(status)) return {};
  std::string out;
  for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1)) {
    const UChar32 d = decomposed.char32At(i);
    if ((U_GET_GC_MASK(d) & U_GC_M_MASK) != 0) continue;
    if (d > 0x20 && d < 0x7F) {
      out.push_back(static_cast<char>(d));
    } else if (const char* special = d >= 0x80 ? specialFor(static_cast<char32_t>(d)) : nullptr) {
      out += special;
    } else {
      return {};
    }
  }
  return out;
}

std::vector<Entry> buildTable() {
  std::vector<Entry> table;
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
  auto add = [&](char32_t c, std::string_view ascii) {
    if (ascii.empty() || ascii.size() > 4) return;
    Entry e{c, static_cast<uint8_t>(ascii.size()), {}};
    std::copy(ascii.begin(), ascii.end(), e.ascii);
    table.push_back(e);
  };
  for (const Special& s : kSpecials) add(s.c, s.ascii);
  if (U_SUCCESS(status)) {
    for (const auto& [first, last] : kDerivedRanges) {
      for (char32_t c = first; c <= last; ++c) {
        if (specialFor(c) == nullptr) add(c, derive(*nfkd, c));
      }
    }
  }
  std::sort(table.begin(), table.end(), [](const Entry& a, const Entry& b) { return a.c < b.c; });
  return table;
}

}  // namespace

std::string_view FoldToAscii(char32_t c) {
  static const std::vector<Entry> table = buildTable();
  if (c < 0x80) return {};
  auto it = std::lower_bound(table.begin(), table.end(), c, [](const Entry& e, char32_t v) { return e.c < v; });
  if (it == table.end() || it->c != c) return {};
  return std::string_view(it->ascii, it->length);
}

}  // namespace nimbo::analysis::charfilter
