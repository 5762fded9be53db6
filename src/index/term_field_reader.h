#pragma once
// Postings of one term in one field, in ascending internal-ID order. Safe
// for use by one task at a time. Readers fill a caller-provided record so
// that a scan allocates nothing per posting.

#include <cstdint>
#include <memory>
#include <string_view>

#include "index/index_internal_id.h"
#include "index/term_field_doc.h"
#include "util/error.h"

namespace nimbo::index {

class TermFieldReader {
 public:
  virtual ~TermFieldReader() = default;

  // Resets `out` and fills it with the next posting; false at the end.
  virtual Result<bool> Next(TermFieldDoc& out) = 0;
  // Fills `out` with the first posting whose ID is >= `id`; false when
  // there is none. Never moves back past postings already returned.
  virtual Result<bool> Advance(std::string_view id, TermFieldDoc& out) = 0;
  // The term's document frequency.
  virtual uint64_t Count() const = 0;
  virtual uint64_t Size() const = 0;
  virtual Status Close() = 0;
};

// The result of a group optimisation: a replacement for a group of term
// readers. When it is itself a TermFieldReader it stands for the group.
class Optimized {
 public:
  virtual ~Optimized() = default;
};

// Carried from one term reader of a group to the next while they agree to
// an optimisation.
class OptimizableContext {
 public:
  virtual ~OptimizableContext() = default;
  virtual Result<std::unique_ptr<Optimized>> Finish() = 0;
};

// A term reader that can take part in group optimisations.
class Optimizable {
 public:
  virtual ~Optimizable() = default;
  // `context` is the previous reader's context (null for the first). A
  // reader that does not support `kind` returns null.
  virtual Result<std::unique_ptr<OptimizableContext>> Optimize(
      std::string_view kind, std::unique_ptr<OptimizableContext> context) = 0;
};

}  // namespace nimbo::index
