#pragma once
// Errors of the segment contract that callers branch on.

#include "util/error.h"

namespace nimbo::segment {

inline constexpr int kCodeClosed = 8401;

// "index closed": a merge gave up because its index is closing.
inline Error ErrClosed() { return Error("index closed", kCodeClosed); }
inline bool IsClosed(const Error& e) { return e.HasCode(kCodeClosed); }

}  // namespace nimbo::segment
