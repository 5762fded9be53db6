#pragma once
// The library's numbered errors. Their texts are what users see; the code
// lets callers tell the cases apart without comparing texts.

#include "util/error.h"

namespace nimbo {

enum class ErrorCode : int {
  kPathExists = 0,
  kPathNotFound = 1,
  kMetaMissing = 2,
  kMetaCorrupt = 3,
  kIndexClosed = 4,
  kAliasMultiple = 5,
  kAliasEmpty = 6,
  kUnknownIndexType = 7,
  kEmptyDocID = 8,
  kReadInconsistency = 9,
};

Error MakeError(ErrorCode code);
inline std::unexpected<Error> Fail(ErrorCode code) { return std::unexpected(MakeError(code)); }
inline bool IsError(const Error& error, ErrorCode code) { return error.HasCode(static_cast<int>(code)); }

}  // namespace nimbo
