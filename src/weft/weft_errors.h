#pragma once
// Errors of the FST builder and readers. The one that callers branch on
// (keys out of order) carries a code; the rest are plain messages.

#include <cstdint>

#include "util/error.h"

namespace nimbo::weft {

inline constexpr int kCodeOutOfOrder = 9101;

// "values not inserted in lexicographic order"
Error ErrOutOfOrder();
inline bool IsOutOfOrder(const Error& e) { return e.HasCode(kCodeOutOfOrder); }

// "invalid address %d/%d": a state address outside the data, or a state
// whose bytes do not fit below its header.
Error ErrInvalidAddress(uint64_t addr, uint64_t data_len);

// "walk passed more than the %d keys the FST holds": shared states that
// lead to more keys than the footer counts, which could otherwise make a
// walk take exponential time.
Error ErrTooManyKeys(uint64_t len);

}  // namespace nimbo::weft
