#pragma once
// Indexing a body of JSON lines, one document per line. Documents go to the
// index through its batches in bounded groups; each group is durable before
// the call returns, and a line that cannot be indexed is reported by its
// number and skipped without holding up the others.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "nimbo/index.h"
#include "util/error.h"

namespace nimbo::http {

// A group closes at whichever bound it reaches first; the bytes are those of
// the lines' text.
inline constexpr size_t kBulkGroupDocs = 1000;
inline constexpr size_t kBulkGroupBytes = 8u << 20;
// Errors beyond this many are counted, not listed.
inline constexpr size_t kBulkMaxErrors = 100;

struct BulkLineError {
  uint64_t line = 0;  // 1-based, blank lines counted
  std::string error;
};

struct BulkOutcome {
  uint64_t indexed = 0;
  uint64_t failed = 0;
  std::vector<BulkLineError> errors;  // the first kBulkMaxErrors, in line order
  bool cutShort = false;              // the body's last group was dropped
};

struct BulkOptions {
  // The member whose value (a string, or a number in its JSON form) is the
  // document's ID. Empty: every line carries "_id", which is taken out of
  // the document before it is mapped.
  std::string idField;
  // The body ended before its sender finished it: whatever belongs to the
  // group being filled when it ended is not indexed, and one error at that
  // group's first line says so.
  bool cutShort = false;
};

// Blank lines (only white space) are skipped; a last line without a newline
// counts. A later line with the same ID replaces an earlier one. Fails only
// when the index fails to apply a group, with the lines it held in the
// message; the groups before it are durable.
Result<BulkOutcome> ImportJsonLines(Index& index, std::string_view body, const BulkOptions& options);

}  // namespace nimbo::http
