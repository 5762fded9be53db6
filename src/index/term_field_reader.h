#pragma once
// Postings of one term in one field, in ascending internal-ID order, by the
// iteration protocol of util/iterator.h, forward only. Safe for use by one
// task at a time. The posting is a record the reader owns and refills, so
// that a scan allocates nothing per posting once its buffers have grown; a
// caller that keeps a posting past the next move copies it into a record of
// its own.

#include <cstdint>
#include <memory>
#include <string_view>

#include "index/index_internal_id.h"
#include "index/term_field_doc.h"
#include "util/error.h"
#include "util/iterator.h"

namespace nimbo::index {

class TermFieldReader : public IteratorState {
 public:
  virtual ~TermFieldReader() = default;

  // The first posting; only as the first move.
  virtual void SeekToFirst() = 0;
  // The first posting whose ID is >= `id`.
  virtual void Seek(std::string_view id) = 0;
  // REQUIRES: Valid().
  virtual void Next() = 0;

  // REQUIRES: Valid(). Valid, with every part of it, until the next move.
  const TermFieldDoc& doc() const { return doc_; }

  // The term's document frequency.
  virtual uint64_t Count() const = 0;
  virtual uint64_t Size() const = 0;
  virtual Status Close() = 0;

 protected:
  // Filled by each move that lands on a posting (TermFieldDoc::Reset keeps
  // its storage).
  TermFieldDoc doc_;
};

static_assert(SeekableIterator<TermFieldReader, std::string_view>);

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
