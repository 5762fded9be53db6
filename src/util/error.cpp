/*
 * Prints where an invariant check failed, its condition and any detail to standard error, then
 * aborts the process.
 */
#include "util/error.h"

#include <cstdio>
#include <cstdlib>

namespace nimbo {

void CheckFailed(const char* file, int line, const char* condition, std::string_view detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s%s%.*s\n", file, line, condition,
               detail.empty() ? "" : ": ", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

}  // namespace nimbo
