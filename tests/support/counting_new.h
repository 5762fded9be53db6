#pragma once
// Allocations made so far by the calling thread through the global
// allocation functions, which a test binary linking this library replaces
// with counting ones. Differences between two readings tell what a piece of
// code allocated.

#include <cstddef>

namespace nimbo::testing {

size_t AllocationsOnThisThread();

}  // namespace nimbo::testing
