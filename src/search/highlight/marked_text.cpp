/*
 * Writes a fragment's text with each usable term location wrapped in the given marks, passing
 * marked and unmarked text alike through appendText.
 */
#include "search/highlight/marked_text.h"

namespace nimbo::search {
namespace {

bool onBoundary(std::string_view text, uint64_t offset) {
  // UTF-8 continuation bytes have the form 10xxxxxx; the text's end also counts as a boundary.
  return offset == text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

}  // namespace

void AppendMarked(const Fragment& fragment, std::span<const TermLocation> locations, std::string_view before,
                  std::string_view after, AppendText appendText, std::string& out) {
  const std::string_view text = fragment.Orig;
  uint64_t curr = fragment.Start;
  for (const TermLocation& location : locations) {
    if (CompareArrayPositions(location.ArrayPositions, fragment.ArrayPositions) != 0) continue;
    if (location.Start < curr) continue;
    // The first location ending past the fragment stops the walk; the remaining text is still
    // written below.
    if (location.End > fragment.End) break;
    if (location.End < location.Start || !onBoundary(text, location.Start) || !onBoundary(text, location.End)) {
      continue;
    }
    appendText(out, text.substr(curr, location.Start - curr));
    out += before;
    appendText(out, text.substr(location.Start, location.End - location.Start));
    out += after;
    curr = location.End;
  }
  appendText(out, text.substr(curr, fragment.End - curr));
}

}  // namespace nimbo::search
