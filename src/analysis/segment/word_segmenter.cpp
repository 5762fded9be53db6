#include "analysis/segment/word_segmenter.h"

#include <array>

#include "util/utf8.h"

namespace nimbo::analysis::segment {
namespace {

using WB = WordBreak;

constexpr uint32_t bit(WB wb) { return 1u << static_cast<unsigned>(wb); }
constexpr bool in(WB wb, uint32_t set) { return (bit(wb) & set) != 0; }

constexpr uint32_t kHardBreaks = bit(WB::CR) | bit(WB::LF) | bit(WB::Newline);
constexpr uint32_t kIgnorable = bit(WB::Extend) | bit(WB::Format) | bit(WB::ZWJ);
// Values that rules WB3 to WB4 look at on the raw (unabsorbed) text.
constexpr uint32_t kRaw = kHardBreaks | kIgnorable | bit(WB::WSegSpace);
constexpr uint32_t kAHLetter = bit(WB::ALetter) | bit(WB::HebrewLetter);
constexpr uint32_t kAlnum = kAHLetter | bit(WB::Numeric);
constexpr uint32_t kMidLetterQ = bit(WB::MidLetter) | bit(WB::MidNumLet) | bit(WB::SingleQuote);
constexpr uint32_t kMidNumQ = bit(WB::MidNum) | bit(WB::MidNumLet) | bit(WB::SingleQuote);
constexpr uint32_t kBeforeExtendNumLet = kAlnum | bit(WB::Katakana) | bit(WB::ExtendNumLet);
constexpr uint32_t kAfterExtendNumLet = kAlnum | bit(WB::Katakana);

constexpr int kClasses = static_cast<int>(WB::WSegSpace) + 1;

// What rules WB5 to WB16 say about two neighbours of the absorbed
// sequence: join, break, or look further (at the character before the
// left one, the one after the right one, or the run of regional
// indicators).
enum class Pair : uint8_t { Break, Join, Context };

constexpr std::array<std::array<Pair, kClasses>, kClasses> kPairs = [] {
  std::array<std::array<Pair, kClasses>, kClasses> t{};
  for (int l = 0; l < kClasses; ++l) {
    for (int r = 0; r < kClasses; ++r) {
      const WB left = static_cast<WB>(l), right = static_cast<WB>(r);
      Pair& p = t[l][r];
      if ((in(left, kAHLetter) && in(right, kMidLetterQ)) ||       // WB6
          (in(left, kMidLetterQ) && in(right, kAHLetter)) ||       // WB7
          (left == WB::HebrewLetter && right == WB::DoubleQuote) ||  // WB7b
          (left == WB::DoubleQuote && right == WB::HebrewLetter) ||  // WB7c
          (in(left, kMidNumQ) && right == WB::Numeric) ||          // WB11
          (left == WB::Numeric && in(right, kMidNumQ)) ||          // WB12
          (left == WB::RegionalIndicator && right == WB::RegionalIndicator)) {  // WB15, WB16
        p = Pair::Context;
      }
      if ((in(left, kAlnum) && in(right, kAlnum)) ||                          // WB5, WB8-WB10
          (left == WB::HebrewLetter && right == WB::SingleQuote) ||          // WB7a
          (left == WB::Katakana && right == WB::Katakana) ||                 // WB13
          (in(left, kBeforeExtendNumLet) && right == WB::ExtendNumLet) ||    // WB13a
          (left == WB::ExtendNumLet && in(right, kAfterExtendNumLet))) {     // WB13b
        p = Pair::Join;
      }
    }
  }
  return t;
}();

}  // namespace

WordSegmenter::WordSegmenter(std::string_view text)
    : text_(text), bmp_(BmpPropertyTable()), alnum_(AsciiAlnumTable()) {}

WordSegmenter::Char WordSegmenter::charAtSlow(size_t pos) const {
  const DecodedRune rune = DecodeRune(text_.substr(pos));
  // An invalid byte decodes as U+FFFD of length 1.
  const CharProperties props = rune.rune < 0x10000 ? bmp_[rune.rune] : PropertiesOf(rune.rune);
  return Char{props, rune.length};
}

WordBreak WordSegmenter::nextEffective(size_t pos) const {
  while (pos < text_.size()) {
    const Char c = charAt(pos);
    if (!in(c.props.Class(), kIgnorable)) return c.props.Class();
    pos += c.length;
  }
  return WB::Other;
}

bool WordSegmenter::contextJoins(WordBreak left, WordBreak right, WordBreak beforeLeft, unsigned regionalRun,
                                 size_t afterRight) const {
  if (left == WB::RegionalIndicator) return regionalRun % 2 == 1;  // WB15, WB16
  // WB7, WB7c, WB11: the character before the left one decides.
  if (in(right, kAHLetter) && in(left, kMidLetterQ) && in(beforeLeft, kAHLetter)) return true;
  if (right == WB::HebrewLetter && left == WB::DoubleQuote && beforeLeft == WB::HebrewLetter) return true;
  if (right == WB::Numeric && in(left, kMidNumQ) && beforeLeft == WB::Numeric) return true;
  // WB6, WB7b, WB12: the character after the right one decides.
  if (!in(left, kAlnum)) return false;
  const WB after = nextEffective(afterRight);
  if (in(left, kAHLetter) && in(right, kMidLetterQ) && in(after, kAHLetter)) return true;
  if (left == WB::HebrewLetter && right == WB::DoubleQuote && after == WB::HebrewLetter) return true;
  return left == WB::Numeric && in(right, kMidNumQ) && after == WB::Numeric;
}

void WordSegmenter::Next() {
  if (pos_ >= text_.size()) {
    start_ = end_ = pos_;
    return;
  }
  start_ = pos_;
  // Locals rather than members in the loop: stores through the text's
  // char pointer would otherwise force the members to be reloaded.
  const char* const data = text_.data();
  const size_t size = text_.size();
  size_t pos = pos_;
  // A space before anything ASCII but another space is a segment of its
  // own: only WB3d joins a space to what follows it, and ASCII has no
  // character that WB4 would absorb.
  if (data[pos] == ' ' && (pos + 1 == size || (static_cast<unsigned char>(data[pos + 1]) < 0x80 &&
                                               data[pos + 1] != ' '))) {
    pos_ = pos + 1;
    end_ = pos_;
    kind_ = SegmentKind::None;
    return;
  }
  Char first = charAt(pos);
  pos += first.length;
  uint8_t flags = first.props.bits;
  bool numeric = first.props.Class() == WB::Numeric;

  // The rules look at the raw previous character (prev), and at the last
  // two characters of the sequence in which Extend, Format and ZWJ are
  // absorbed into what precedes them (left, beforeLeft). A segment starts
  // after a break, which no rule looks back across, so the state starts
  // afresh with the segment's first character standing for itself.
  WB prev = first.props.Class();
  WB left = prev;
  WB beforeLeft = WB::Other;
  // Regional indicators in a row ending at `left`: pairs stay together.
  unsigned regionalRun = prev == WB::RegionalIndicator ? 1 : 0;

  while (pos < size) {
    // The common case first: ASCII letters and digits after a letter or
    // digit join (WB5, WB8, WB9, WB10) and no earlier rule applies to
    // them, so a run of them is taken in one tight loop.
    if (in(left, kAlnum)) {
      const size_t runStart = pos;
      uint8_t runFlags = 0;
      while (pos < size) {
        const uint8_t bits = alnum_[static_cast<unsigned char>(data[pos])];
        if (bits == 0) break;
        runFlags |= bits;
        ++pos;
      }
      if (pos != runStart) {
        flags |= runFlags;
        // A run without letters is all digits; with letters the segment
        // is a letter word whatever else it holds.
        numeric = numeric || (runFlags & CharProperties::kLetter) == 0;
        beforeLeft = pos - runStart >= 2 ? bmp_[static_cast<unsigned char>(data[pos - 2])].Class() : left;
        left = bmp_[static_cast<unsigned char>(data[pos - 1])].Class();
        prev = left;
        regionalRun = 0;
        if (pos >= size) break;
        // An ASCII character that cannot follow a letter or digit in any
        // rule (space, most punctuation, line ends) ends the segment; ASCII
        // has no Extend, Format or ZWJ that WB4 would absorb.
        const auto byte = static_cast<unsigned char>(data[pos]);
        if (byte < 0x80 && kPairs[static_cast<int>(left)][static_cast<int>(bmp_[byte].Class())] == Pair::Break) {
          break;
        }
      }
    }
    const Char c = charAt(pos);
    const WB right = c.props.Class();
    // Rules WB5 to WB16 on the absorbed sequence, unless a rule on the raw
    // text (WB3 to WB4) decides first.
    bool byPair = true;
    if (((bit(prev) | bit(right)) & kRaw) != 0) {
      if (prev == WB::CR && right == WB::LF) {
        byPair = false;  // WB3: joins.
      } else if (in(prev, kHardBreaks) || in(right, kHardBreaks)) {
        break;  // WB3a, WB3b
      } else if (prev == WB::ZWJ && c.props.Has(CharProperties::kExtendedPictographic)) {
        byPair = false;  // WB3c: joins.
      } else if (prev == WB::WSegSpace && right == WB::WSegSpace) {
        byPair = false;  // WB3d: joins.
      } else if (in(right, kIgnorable)) {
        // WB4: absorbed into the character before; the absorbed sequence
        // does not change.
        prev = right;
        flags |= c.props.bits;
        pos += c.length;
        continue;
      }
    }
    if (byPair) {
      const Pair pair = kPairs[static_cast<int>(left)][static_cast<int>(right)];
      if (pair == Pair::Break) break;
      if (pair == Pair::Context && !contextJoins(left, right, beforeLeft, regionalRun, pos + c.length)) break;
    }
    regionalRun = right == WB::RegionalIndicator ? regionalRun + 1 : 0;
    beforeLeft = left;
    left = right;
    prev = right;
    flags |= c.props.bits;
    numeric = numeric || right == WB::Numeric;
    pos += c.length;
  }
  pos_ = pos;
  end_ = pos;
  if (flags & CharProperties::kIdeographic) {
    kind_ = SegmentKind::Ideographic;
  } else if (flags & CharProperties::kLetter) {
    kind_ = SegmentKind::Letter;
  } else if (numeric) {
    kind_ = SegmentKind::Number;
  } else {
    kind_ = SegmentKind::None;
  }
}

}  // namespace nimbo::analysis::segment
