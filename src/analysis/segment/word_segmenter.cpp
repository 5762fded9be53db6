#include "analysis/segment/word_segmenter.h"

#include "util/utf8.h"

namespace nimbo::analysis::segment {
namespace {

using WB = WordBreak;

constexpr uint32_t bit(WB wb) { return 1u << static_cast<unsigned>(wb); }

constexpr uint32_t kHardBreaks = bit(WB::CR) | bit(WB::LF) | bit(WB::Newline);
constexpr uint32_t kIgnorable = bit(WB::Extend) | bit(WB::Format) | bit(WB::ZWJ);
constexpr uint32_t kAHLetter = bit(WB::ALetter) | bit(WB::HebrewLetter);
constexpr uint32_t kMidLetterQ = bit(WB::MidLetter) | bit(WB::MidNumLet) | bit(WB::SingleQuote);
constexpr uint32_t kMidNumQ = bit(WB::MidNum) | bit(WB::MidNumLet) | bit(WB::SingleQuote);
constexpr uint32_t kBeforeExtendNumLet =
    kAHLetter | bit(WB::Numeric) | bit(WB::Katakana) | bit(WB::ExtendNumLet);
constexpr uint32_t kAfterExtendNumLet = kAHLetter | bit(WB::Numeric) | bit(WB::Katakana);
// Values after which the next character's class must be looked ahead.
constexpr uint32_t kNeedsLookahead = kMidLetterQ | kMidNumQ | bit(WB::DoubleQuote);

constexpr bool in(WB wb, uint32_t set) { return (bit(wb) & set) != 0; }

}  // namespace

WordSegmenter::WordSegmenter(std::string_view text) : text_(text), bmp_(BmpPropertyTable()) {}

WordSegmenter::Char WordSegmenter::charAt(size_t pos) const {
  const auto byte = static_cast<unsigned char>(text_[pos]);
  if (byte < 0x80) return Char{bmp_[byte], 1};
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

bool WordSegmenter::Next() {
  if (pos_ >= text_.size()) return false;
  start_ = pos_;
  Char first = charAt(pos_);
  pos_ += first.length;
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

  while (pos_ < text_.size()) {
    const Char c = charAt(pos_);
    const WB right = c.props.Class();
    bool join;
    if (prev == WB::CR && right == WB::LF) {
      join = true;  // WB3
    } else if (in(prev, kHardBreaks) || in(right, kHardBreaks)) {
      join = false;  // WB3a, WB3b
    } else if (prev == WB::ZWJ && c.props.Has(CharProperties::kExtendedPictographic)) {
      join = true;  // WB3c
    } else if (prev == WB::WSegSpace && right == WB::WSegSpace) {
      join = true;  // WB3d
    } else if (in(right, kIgnorable)) {
      // WB4: absorbed into the character before; the effective sequence
      // does not change.
      prev = right;
      flags |= c.props.bits & ~CharProperties::kClassMask;
      pos_ += c.length;
      continue;
    } else {
      const WB after = in(right, kNeedsLookahead) ? nextEffective(pos_ + c.length) : WB::Other;
      if (in(left, kAHLetter) && in(right, kAHLetter)) {
        join = true;  // WB5
      } else if (in(left, kAHLetter) && in(right, kMidLetterQ) && in(after, kAHLetter)) {
        join = true;  // WB6
      } else if (in(beforeLeft, kAHLetter) && in(left, kMidLetterQ) && in(right, kAHLetter)) {
        join = true;  // WB7
      } else if (left == WB::HebrewLetter && right == WB::SingleQuote) {
        join = true;  // WB7a
      } else if (left == WB::HebrewLetter && right == WB::DoubleQuote && after == WB::HebrewLetter) {
        join = true;  // WB7b
      } else if (beforeLeft == WB::HebrewLetter && left == WB::DoubleQuote && right == WB::HebrewLetter) {
        join = true;  // WB7c
      } else if ((left == WB::Numeric || in(left, kAHLetter)) && (right == WB::Numeric || in(right, kAHLetter))) {
        join = true;  // WB8, WB9, WB10 (WB5 handled above)
      } else if (beforeLeft == WB::Numeric && in(left, kMidNumQ) && right == WB::Numeric) {
        join = true;  // WB11
      } else if (left == WB::Numeric && in(right, kMidNumQ) && after == WB::Numeric) {
        join = true;  // WB12
      } else if (left == WB::Katakana && right == WB::Katakana) {
        join = true;  // WB13
      } else if (in(left, kBeforeExtendNumLet) && right == WB::ExtendNumLet) {
        join = true;  // WB13a
      } else if (left == WB::ExtendNumLet && in(right, kAfterExtendNumLet)) {
        join = true;  // WB13b
      } else if (left == WB::RegionalIndicator && right == WB::RegionalIndicator) {
        join = regionalRun % 2 == 1;  // WB15, WB16
      } else {
        join = false;  // WB999
      }
    }
    if (!join) break;
    regionalRun = right == WB::RegionalIndicator ? regionalRun + 1 : 0;
    beforeLeft = left;
    left = right;
    prev = right;
    flags |= c.props.bits;
    numeric = numeric || right == WB::Numeric;
    pos_ += c.length;
  }
  end_ = pos_;
  if (flags & CharProperties::kIdeographic) {
    kind_ = SegmentKind::Ideographic;
  } else if (flags & CharProperties::kLetter) {
    kind_ = SegmentKind::Letter;
  } else if (numeric) {
    kind_ = SegmentKind::Number;
  } else {
    kind_ = SegmentKind::None;
  }
  return true;
}

}  // namespace nimbo::analysis::segment
