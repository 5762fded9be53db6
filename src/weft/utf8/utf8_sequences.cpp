/*
 * Encodes scalars as UTF-8 and splits a scalar range via a work stack, cutting each popped range
 * until both its ends encode to sequences whose byte ranges cover it.
 */
#include "weft/utf8/utf8_sequences.h"

namespace nimbo::weft::utf8 {

int EncodeRune(uint32_t c, uint8_t out[4]) {
  if (c <= 0x7F) {
    out[0] = static_cast<uint8_t>(c);
    return 1;
  }
  if (c <= 0x7FF) {
    out[0] = static_cast<uint8_t>(0xC0 | c >> 6);
    out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c <= 0xFFFF) {
    out[0] = static_cast<uint8_t>(0xE0 | c >> 12);
    out[1] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<uint8_t>(0xF0 | c >> 18);
  out[1] = static_cast<uint8_t>(0x80 | (c >> 12 & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | (c >> 6 & 0x3F));
  out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
  return 4;
}

void AppendRune(std::string& out, uint32_t c) {
  uint8_t buf[4];
  int n = EncodeRune(c, buf);
  out.append(reinterpret_cast<const char*>(buf), n);
}

Status NewSequencesPrealloc(uint32_t start, uint32_t end, Sequences* out, RangeStack* stack) {
  out->clear();
  stack->clear();
  // An end past U+10FFFF is clamped; a start past it then leaves an empty range and no sequences.
  if (end > 0x10FFFF) end = 0x10FFFF;
  stack->push_back({start, end});
  while (!stack->empty()) {
    ScalarRange r = stack->back();
    stack->pop_back();
    for (;;) {
      // The part from U+E000 on is deferred; this part keeps only scalars below the surrogates and
      // is empty if it began inside them.
      if (r.start <= 0xDFFF && r.end >= 0xD800) {
        stack->push_back({0xE000, r.end});
        r.end = 0xD7FF;
      }
      if (r.end < r.start) break;
      bool split = false;
      // Cuts at the last scalar of each encoded length so both ends take as many bytes, e.g.
      // [0x70, 0x100] into [0x70, 0x7F] now and [0x80, 0x100] later.
      for (uint32_t max : {0x7Fu, 0x7FFu, 0xFFFFu}) {
        if (r.start <= max && max < r.end) {
          stack->push_back({max + 1, r.end});
          r.end = max;
          split = true;
          break;
        }
      }
      if (split) continue;
      if (r.end <= 0x7F) {
        Sequence s;
        s.ranges[0] = {static_cast<uint8_t>(r.start), static_cast<uint8_t>(r.end)};
        s.len = 1;
        out->push_back(s);
        break;
      }
      for (int i = 1; i <= 3 && !split; ++i) {
        const uint32_t m = (uint32_t{1} << (6 * i)) - 1;
        // A range spanning more than one block of 64, 4096 or 262144 scalars must start and end on
        // block edges; otherwise its ragged head or tail is split off.
        if ((r.start & ~m) == (r.end & ~m)) continue;
        if ((r.start & m) != 0) {
          stack->push_back({(r.start | m) + 1, r.end});
          r.end = r.start | m;
          split = true;
        } else if ((r.end & m) != m) {
          stack->push_back({r.end & ~m, r.end});
          r.end = (r.end & ~m) - 1;
          split = true;
        }
      }
      if (split) continue;
      uint8_t a[4], b[4];
      int n = EncodeRune(r.start, a);
      if (EncodeRune(r.end, b) != n) return Fail("invalid encoded byte length");
      Sequence s;
      for (int k = 0; k < n; ++k) s.ranges[k] = {a[k], b[k]};
      s.len = static_cast<uint8_t>(n);
      out->push_back(s);
      break;
    }
  }
  return {};
}

}  // namespace nimbo::weft::utf8
