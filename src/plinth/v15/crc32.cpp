#include "plinth/v15/crc32.h"

#include <zlib.h>

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace nimbo::plinth::v15 {

namespace {

// zlib takes a uInt length: feed larger buffers in slices.
uint32_t ZlibCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
  constexpr size_t kSlice = size_t{1} << 30;
  while (!bytes.empty()) {
    const size_t n = std::min(bytes.size(), kSlice);
    crc = static_cast<uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(n)));
    bytes = bytes.subspan(n);
  }
  return crc;
}

#if defined(__x86_64__)

// Below this the folding set-up costs more than the table walk saves.
constexpr size_t kMinFoldBytes = 64;

bool CanFold() { return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"); }

#define NIMBO_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

NIMBO_FOLD_TARGET inline __m128i LoadBlock(const uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// a * x^(fold distance) + b, with the multiplier pair in k.
NIMBO_FOLD_TARGET inline __m128i FoldBlock(__m128i a, __m128i b, __m128i k) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)), b);
}

// Folds 16-byte blocks with carry-less multiplication, four lanes at a
// time, then reduces to 32 bits with Barrett's method. Works on the
// register form of the CRC (bits reflected, without zlib's final
// inversion). The constants are powers of x modulo the gzip polynomial
// (reflected, shifted by one): k1/k2 fold across four lanes (x^(512+32),
// x^(512-32)), k3/k4 across one (x^(128+32), x^(128-32)), k5 = x^64, and
// the Barrett pair is the polynomial with its quotient x^64 / P.
// REQUIRES: len >= 64 and a multiple of 16.
NIMBO_FOLD_TARGET uint32_t FoldCrc32(uint32_t reg, const uint8_t* p, size_t len) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);

  __m128i x1 = _mm_xor_si128(LoadBlock(p), _mm_cvtsi32_si128(static_cast<int>(reg)));
  __m128i x2 = LoadBlock(p + 16);
  __m128i x3 = LoadBlock(p + 32);
  __m128i x4 = LoadBlock(p + 48);
  p += 64;
  len -= 64;
  while (len >= 64) {
    x1 = FoldBlock(x1, LoadBlock(p), k1k2);
    x2 = FoldBlock(x2, LoadBlock(p + 16), k1k2);
    x3 = FoldBlock(x3, LoadBlock(p + 32), k1k2);
    x4 = FoldBlock(x4, LoadBlock(p + 48), k1k2);
    p += 64;
    len -= 64;
  }
  x1 = FoldBlock(x1, x2, k3k4);
  x1 = FoldBlock(x1, x3, k3k4);
  x1 = FoldBlock(x1, x4, k3k4);
  while (len >= 16) {
    x1 = FoldBlock(x1, LoadBlock(p), k3k4);
    p += 16;
    len -= 16;
  }

  // 128 bits to 64.
  __m128i x2r = _mm_clmulepi64_si128(x1, k3k4, 0x10);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2r);
  x2r = _mm_srli_si128(x1, 4);
  x1 = _mm_and_si128(x1, low32);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k5, 0x00), x2r);

  // Barrett reduction to 32 bits.
  __m128i t = _mm_and_si128(x1, low32);
  t = _mm_clmulepi64_si128(t, poly, 0x10);
  t = _mm_and_si128(t, low32);
  t = _mm_clmulepi64_si128(t, poly, 0x00);
  x1 = _mm_xor_si128(x1, t);
  return static_cast<uint32_t>(_mm_extract_epi32(x1, 1));
}

#undef NIMBO_FOLD_TARGET

#endif

}  // namespace

uint32_t ExtendCrc32(uint32_t crc, std::span<const uint8_t> bytes) {
#if defined(__x86_64__)
  if (bytes.size() >= kMinFoldBytes && CanFold()) {
    const size_t folded = bytes.size() & ~size_t{15};
    crc = ~FoldCrc32(~crc, bytes.data(), folded);
    bytes = bytes.subspan(folded);
  }
#endif
  return ZlibCrc32(crc, bytes);
}

}  // namespace nimbo::plinth::v15
