#pragma once
// The segment contract: what the segment engine does with a segment of any
// format version.
//
// A segment is immutable. Reads are safe from many threads at once; every
// object handed out (dictionaries, lists, iterators, visit states) reads the
// segment's bytes in place, belongs to one caller, and must not outlive the
// segment's last reference.
//
// Lifetime: a segment is shared through std::shared_ptr, whose count is its
// one reference count. Every holder (each snapshot that contains the
// segment, a merge reading it) keeps a shared_ptr; what the segment holds
// outside memory (a file segment's mapping and descriptor) is released when
// the last one goes. Objects handed out hold no reference of their own:
// their user keeps one for as long as it uses them.

#include <roaring/roaring.hh>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysed/doc_value_visitor.h"
#include "segment/term_dictionary.h"
#include "util/error.h"

namespace nimbo::segment {

// Called for each stored value of a document: field name, the value's
// one-byte type, its bytes and its array positions, all valid only during
// the call. Answers false to stop.
using StoredFieldValueVisitor = std::function<bool(std::string_view field, char type, std::span<const uint8_t> value,
                                                   std::span<const uint64_t> array_positions)>;

class Segment {
 public:
  virtual ~Segment() = default;

  // Documents in the segment, numbered from 0.
  virtual uint64_t Count() const = 0;
  // An unknown field answers an empty dictionary.
  virtual Result<std::unique_ptr<TermDictionary>> Dictionary(std::string_view field) = 0;
  // The external ID of a document, nullopt beyond the last; a view into
  // the segment.
  virtual Result<std::optional<std::string_view>> DocID(uint64_t number) const = 0;
  // The local numbers of the documents with these external IDs.
  virtual Result<Roaring> DocNumbers(std::span<const std::string> ids) = 0;
  // Field names by field number.
  virtual const std::vector<std::string>& Fields() const = 0;
  // Estimated memory use in bytes.
  virtual uint64_t Size() const = 0;
  // A number beyond the last document visits nothing.
  virtual Status VisitStoredFields(uint64_t number, const StoredFieldValueVisitor& visitor) const = 0;
};

// Capabilities a segment may add, found with dynamic_cast.

// A segment read from a file. It never answers UnpersistedSegment.
class PersistedSegment {
 public:
  virtual ~PersistedSegment() = default;
  virtual const std::string& Path() const = 0;
};

// A segment that lives only in memory until it is written out. Writing it
// does not change it: the engine opens the file as a new, persisted
// segment.
class UnpersistedSegment {
 public:
  virtual ~UnpersistedSegment() = default;
  // Writes the segment as a file at `path`; a failure leaves no file.
  virtual Status Persist(const std::string& path) const = 0;
  // Appends to `out` the bytes a file of this segment would hold, which
  // the segment's plugin can Load again.
  virtual void AppendTo(std::string& out) const = 0;
};

// What a caller hands back on its next VisitDocValues call, so that loaded
// doc-value chunks are reused across documents.
class DocVisitState {
 public:
  virtual ~DocVisitState() = default;
};

class DocValueVisitable {
 public:
  virtual ~DocValueVisitable() = default;
  // Calls `visitor` with each (field, term) of document `number` for the
  // requested fields. `state` may be null or the state a previous call
  // answered.
  virtual Result<std::unique_ptr<DocVisitState>> VisitDocValues(uint64_t number, std::span<const std::string> fields,
                                                                const analysed::DocValueVisitor& visitor,
                                                                std::unique_ptr<DocVisitState> state) = 0;
  virtual Result<std::vector<std::string>> VisitableDocValueFields() const = 0;
};

// Told the byte count of every write of a merge.
class StatsReporter {
 public:
  virtual ~StatsReporter() = default;
  virtual void ReportBytesWritten(uint64_t n) = 0;
};

}  // namespace nimbo::segment
