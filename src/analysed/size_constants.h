#pragma once
// Constants of the memory estimates that records report through Size().
// They are estimates used to bound memory, not exact accounting.

#include <cstdint>

namespace nimbo::analysed {

inline constexpr uint64_t kSizeOfPtr = 8;
inline constexpr uint64_t kSizeOfString = 16;
inline constexpr uint64_t kSizeOfUint64 = 8;
inline constexpr uint64_t kSizeOfMap = 8;
inline constexpr uint64_t kSizeOfSlice = 24;

}  // namespace nimbo::analysed
