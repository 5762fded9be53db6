// Coverage feedback for libFuzzer from g++'s -fsanitize-coverage=trace-pc.
//
// The project builds with g++ (clang 14 cannot compile libstdc++ 12's
// std::expected), and this libFuzzer no longer accepts trace-pc callbacks
// itself. So each callback hashes its caller's address into a table of 8-bit
// counters that libFuzzer reads as its coverage map; the library's own
// __sanitizer_cov_trace_pc is weakened at build time so this one wins.
#include <cstddef>
#include <cstdint>
extern "C" void __sanitizer_cov_8bit_counters_init(uint8_t*, uint8_t*);
extern "C" void __sanitizer_cov_pcs_init(const uintptr_t*, const uintptr_t*);
namespace {
constexpr size_t kSlots = 1 << 16;
uint8_t counters[kSlots];
uintptr_t pcs[2 * kSlots];
__attribute__((constructor)) void RegisterCounters() {
  for (size_t i = 0; i < kSlots; ++i) pcs[2 * i] = i + 1;
  __sanitizer_cov_8bit_counters_init(counters, counters + kSlots);
  __sanitizer_cov_pcs_init(pcs, pcs + 2 * kSlots);
}
}
extern "C" __attribute__((no_sanitize_address)) void __sanitizer_cov_trace_pc() {
  uintptr_t pc = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  counters[(pc ^ (pc >> 15)) & (kSlots - 1)]++;
}
