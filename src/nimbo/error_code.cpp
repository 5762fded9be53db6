/*
 * Turns each ErrorCode into its user-facing text; the table order must match the enum values,
 * because the value indexes the array directly.
 */
#include "nimbo/error_code.h"

#include <array>

namespace nimbo {

Error MakeError(ErrorCode code) {
  static constexpr std::array<const char*, 10> kTexts = {
      "cannot create new index, path already exists",
      "cannot open index, path does not exist",
      "cannot open index, metadata missing",
      "cannot open index, metadata corrupt",
      "index is closed",
      "cannot perform single index operation on multiple index alias",
      "cannot perform operation on empty alias",
      "unknown index type",
      "document ID cannot be empty",
      "index read inconsistency detected",
  };
  const int n = static_cast<int>(code);
  // A value outside the table, such as an integer 10 cast to ErrorCode, fails the check instead of
  // reading past the array; the error keeps the number so IsError can compare codes.
  NIMBO_CHECK(n >= 0 && n < static_cast<int>(kTexts.size()));
  return Error(kTexts[n], n);
}

}  // namespace nimbo
