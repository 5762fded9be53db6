#pragma once
// The hash of a term that analysis results carry (TokenFreq::Hash) and that
// tables of terms built from them reuse instead of hashing again. Terms are
// short, and hashing every token of every document with a general string
// hash cost more than the table lookups it serves: this one reads a term in
// at most a few word-sized loads. Both halves of the result are well mixed,
// for tables that index by the low bits and compare tags of the high ones.
// Not stored anywhere: it may change with the code.

#include <cstdint>
#include <cstring>
#include <string_view>

namespace nimbo::analysed {

inline uint64_t TermHash(std::string_view term) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  const auto load64 = [](const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  const auto load32 = [](const char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return uint64_t{v};
  };
  const auto mix = [](uint64_t h, uint64_t v) {
    h = (h ^ v) * kMul;
    return h ^ (h >> 32);
  };
  const char* p = term.data();
  const size_t n = term.size();
  uint64_t h = n * kMul;
  if (n >= 8) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) h = mix(h, load64(p + i));
    // The last bytes as the final eight, overlapping the previous load.
    if (i < n) h = mix(h, load64(p + n - 8));
  } else if (n >= 4) {
    h = mix(h, load32(p) | load32(p + n - 4) << 32);
  } else if (n > 0) {
    const auto byte = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])}; };
    h = mix(h, byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16);
  }
  // A final round so that the low bits depend on every input bit.
  h *= 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}

}  // namespace nimbo::analysed
