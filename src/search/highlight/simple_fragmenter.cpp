#include "search/highlight/simple_fragmenter.h"

#include <algorithm>
#include <cmath>

#include "registry/config_value.h"
#include "util/utf8.h"

namespace nimbo::search {
namespace {

// Sizes beyond any text a document can hold all mean "the whole text".
constexpr double kLargestSize = 1u << 31;

// Stepping over characters is the fragmenter's inner loop, and stored
// text is mostly ASCII: single bytes are taken without decoding.

// Bytes of the character starting at `offset`; 0 when they are invalid.
uint32_t nextLength(std::string_view text, uint64_t offset) {
  if (static_cast<unsigned char>(text[offset]) < 0x80) return 1;
  const DecodedRune next = DecodeRune(text.substr(offset));
  return next.valid ? next.length : 0;
}

// Bytes of the character ending at `end` (above 0); 0 when they are invalid.
uint32_t previousLength(std::string_view text, uint64_t end) {
  if (static_cast<unsigned char>(text[end - 1]) < 0x80) return 1;
  const DecodedRune previous = DecodeLastRune(text.substr(0, end));
  return previous.valid ? previous.length : 0;
}

// Characters in `text`, an invalid byte counting as one.
uint64_t characterCount(std::string_view text) {
  uint64_t count = 0;
  for (size_t i = 0; i < text.size(); ++count) i += std::max<uint32_t>(nextLength(text, i), 1);
  return count;
}

// The last character boundary at or before `offset`.
uint64_t boundaryAtOrBefore(std::string_view text, uint64_t offset) {
  while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) --offset;
  return offset;
}

}  // namespace

Result<std::shared_ptr<const Fragmenter>> SimpleFragmenter::FromConfig(const boost::json::object& config) {
  uint64_t size = kDefaultFragmentSize;
  if (auto number = registry::ConfigNumber(config, "size")) {
    size = std::isnan(*number) ? 0 : static_cast<uint64_t>(std::clamp(*number, 0.0, kLargestSize));
  }
  return std::make_shared<const SimpleFragmenter>(size);
}

void SimpleFragmenter::Fragment(std::string_view text, std::span<const TermLocation> locations,
                                std::vector<search::Fragment>& out) const {
  if (locations.empty()) {
    // Nothing matched here: the opening of the text, counted in bytes.
    const uint64_t end = boundaryAtOrBefore(text, std::min<uint64_t>(fragmentSize_, text.size()));
    out.push_back({.Orig = text, .ArrayPositions = {}, .Start = 0, .End = end, .Score = 0});
    return;
  }
  // No window backs up over the term that began the previous one.
  uint64_t maxBegin = 0;
  for (size_t i = 0; i < locations.size(); ++i) {
    if (auto fragment = window(text, locations, i, maxBegin)) {
      out.push_back(*fragment);
      maxBegin = locations[i].End;
    }
  }
}

std::optional<Fragment> SimpleFragmenter::window(std::string_view text, std::span<const TermLocation> locations,
                                                 size_t i, uint64_t maxBegin) const {
  const TermLocation& location = locations[i];
  if (location.Start > text.size()) return std::nullopt;
  uint64_t start = location.Start;
  uint64_t end = start;
  uint64_t used = 0;
  while (end < text.size() && used < fragmentSize_) {
    const uint32_t length = nextLength(text, end);
    if (length == 0) return std::nullopt;
    end += length;
    ++used;
  }
  while (start > 0 && used < fragmentSize_) {
    const uint32_t length = previousLength(text, start);
    if (length == 0) return std::nullopt;
    if (start - length < maxBegin) break;
    start -= length;
    ++used;
  }

  // Centre the terms: the slack after the last term that fits and the room
  // before the start, whichever is smaller, split in two.
  uint64_t minEnd = end;
  for (size_t j = i; j < locations.size() && locations[j].End <= end; ++j) minEnd = locations[j].End;
  const uint64_t roomAfter = characterCount(text.substr(minEnd, end - minEnd));
  const uint64_t roomBefore = start >= maxBegin ? characterCount(text.substr(maxBegin, start - maxBegin)) : 0;
  for (uint64_t offset = std::min(roomAfter, roomBefore) / 2; offset > 0; --offset) {
    const uint32_t before = previousLength(text, start);
    const uint32_t last = previousLength(text, end);
    if (before == 0 || last == 0) return std::nullopt;
    start -= before;
    end -= last;
  }
  return search::Fragment{.Orig = text, .ArrayPositions = {}, .Start = start, .End = end, .Score = 0};
}

}  // namespace nimbo::search
