#pragma once
// A consistent point-in-time view of an engine's index. Safe for use by one
// task at a time; several readers may be open at once, each seeing the
// state of its opening. An engine hands a reader out in a ReaderHandle,
// which closes it. Readers handed out by a reader must be closed before it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysed/document.h"
#include "index/doc_id_reader.h"
#include "index/doc_value_reader.h"
#include "index/field_dict.h"
#include "index/index_internal_id.h"
#include "index/reader_handle.h"
#include "index/term_field_reader.h"
#include "util/error.h"

namespace nimbo::index {

class IndexReader {
 public:
  virtual ~IndexReader() = default;

  // Postings of `term` in `field`; the flags say which parts of each
  // TermFieldDoc are filled. A term that does not occur gives a reader with
  // no postings and Count() 0.
  virtual Result<std::unique_ptr<index::TermFieldReader>> TermFieldReader(std::string_view term,
                                                                   std::string_view field,
                                                                   bool includeFreq, bool includeNorm,
                                                                   bool includeTermVectors) = 0;
  virtual Result<std::unique_ptr<DocIDReader>> DocIDReaderAll() = 0;
  // The live documents among the given external IDs, in internal-ID order;
  // unknown IDs are skipped.
  virtual Result<std::unique_ptr<DocIDReader>> DocIDReaderOnly(const std::vector<std::string>& ids) = 0;

  // All terms of the field.
  virtual Result<std::unique_ptr<FieldDict>> FieldDictAll(std::string_view field) = 0;
  // Terms t with start <= t < (end with its last byte increased by one), so
  // the end term and every term that begins with it are included; an empty
  // bound leaves that side open.
  virtual Result<std::unique_ptr<FieldDict>> FieldDictRange(std::string_view field,
                                                            std::string_view start,
                                                            std::string_view end) = 0;
  virtual Result<std::unique_ptr<FieldDict>> FieldDictPrefix(std::string_view field,
                                                             std::string_view prefix) = 0;

  // The stored fields of the document; nullptr without error when it does
  // not exist.
  virtual Result<std::unique_ptr<analysed::Document>> StoredDocument(std::string_view id) = 0;
  virtual Result<std::unique_ptr<index::DocValueReader>> DocValueReader(const std::vector<std::string>& fields) = 0;
  virtual Result<std::vector<std::string>> Fields() = 0;
  virtual Result<std::optional<std::string>> GetInternal(std::string_view key) = 0;
  virtual Result<uint64_t> DocCount() = 0;
  virtual Result<std::string> ExternalID(std::string_view id) = 0;
  // Empty when the document does not exist.
  virtual Result<IndexInternalID> InternalID(std::string_view id) = 0;

 private:
  // Releases the view; called once, by the handle that owns the reader.
  virtual Status Close() = 0;
  template <typename>
  friend class ReaderHandle;
};

using IndexReaderHandle = ReaderHandle<IndexReader>;

// Optional capabilities, discovered with dynamic_cast on the reader;
// callers fall back or fail when a reader lacks one.

class IndexReaderRegexp {
 public:
  virtual ~IndexReaderRegexp() = default;
  // The terms of the field matched in full by the expression.
  virtual Result<std::unique_ptr<FieldDict>> FieldDictRegexp(std::string_view field,
                                                             std::string_view regexp) = 0;
};

class IndexReaderFuzzy {
 public:
  virtual ~IndexReaderFuzzy() = default;
  // The terms within `fuzziness` edits of `term` that begin with `prefix`
  // (empty: no restriction).
  virtual Result<std::unique_ptr<FieldDict>> FieldDictFuzzy(std::string_view field, std::string_view term,
                                                            int fuzziness, std::string_view prefix) = 0;
};

class FieldDictContains {
 public:
  virtual ~FieldDictContains() = default;
  virtual Result<bool> Contains(std::string_view term) = 0;
};

class IndexReaderContains {
 public:
  virtual ~IndexReaderContains() = default;
  virtual Result<std::unique_ptr<index::FieldDictContains>> FieldDictContains(std::string_view field) = 0;
};

}  // namespace nimbo::index
