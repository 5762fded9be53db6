#pragma once
// Word segmentation by the word-boundary rules of Unicode Standard Annex
// #29 (Unicode Text Segmentation), over the whole text at once: every byte
// belongs to exactly one segment, and each segment has a kind.
//
// Invalid UTF-8 passes through: each invalid byte is one character with
// the properties of U+FFFD (Word_Break Other, no letter), so it is a
// segment of kind None on its own unless a rule joins it to its neighbour.
//
// Segments are walked by the iteration protocol of util/iterator.h;
// segmenting cannot fail:
//   WordSegmenter seg(text);
//   for (seg.SeekToFirst(); seg.Valid(); seg.Next()) use(seg.Start(), seg.End(), seg.Kind());
//
// Borrows `text`, which must outlive the segmenter; Text() views it.
// Allocates nothing (the property tables behind it are built once per
// process, on first use).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "analysis/segment/word_break_property.h"
#include "util/error.h"
#include "util/iterator.h"

namespace nimbo::analysis::segment {

enum class SegmentKind : uint8_t {
  // White space, punctuation, symbols, line breaks, anything else.
  None,
  // Digits with the separators allowed inside numbers (3.14, 1,000).
  Number,
  // Letters (Hangul included) with mid-word punctuation (can't). A
  // segment that mixes letters and digits (abc123) is a letter word.
  Letter,
  // Ideographs, hiragana and katakana, grouped as the rules group them.
  Ideographic,
};

class WordSegmenter {
 public:
  explicit WordSegmenter(std::string_view text);

  // Segments are never empty: an empty one stands for none.
  bool Valid() const { return start_ < end_; }
  const Status& status() const { return NoIterationError(); }
  // Moves to the text's first segment (back to it, too).
  void SeekToFirst() {
    pos_ = 0;
    Next();
  }
  // REQUIRES: Valid().
  void Next();

  // REQUIRES: Valid().
  size_t Start() const { return start_; }
  size_t End() const { return end_; }
  SegmentKind Kind() const { return kind_; }
  std::string_view Text() const { return text_.substr(start_, end_ - start_); }

 private:
  struct Char {
    CharProperties props;
    uint32_t length = 0;
  };

  // Decodes the character at `pos` (< text size).
  Char charAt(size_t pos) const {
    const auto byte = static_cast<unsigned char>(text_[pos]);
    return byte < 0x80 ? Char{bmp_[byte], 1} : charAtSlow(pos);
  }
  Char charAtSlow(size_t pos) const;
  // The rules among WB6 to WB16 that look beyond the neighbours `left` and
  // `right` of the absorbed sequence; `afterRight` is where the text after
  // `right` starts.
  bool contextJoins(WordBreak left, WordBreak right, WordBreak beforeLeft, unsigned regionalRun,
                    size_t afterRight) const;
  // The Word_Break value of the first character from `pos` on that is not
  // Extend, Format or ZWJ; Other at the end of the text.
  WordBreak nextEffective(size_t pos) const;

  std::string_view text_;
  const CharProperties* bmp_;
  const uint8_t* alnum_;
  size_t pos_ = 0;
  size_t start_ = 0;
  size_t end_ = 0;
  SegmentKind kind_ = SegmentKind::None;
};

static_assert(Iterator<WordSegmenter>);

}  // namespace nimbo::analysis::segment
