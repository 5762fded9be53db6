#pragma once
// A snapshot of the segment engine as an index reader: its segments read
// as one index, documents numbered globally in segment order.
//
// Holds a reference to the snapshot until Close, so the snapshot outlives
// every reader it hands out as long as they are closed first. Safe for use
// by one task at a time, like every index reader; the snapshot itself may
// be read by many readers at once.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_reader.h"
#include "index/index_reader_terms_union.h"
#include "index/tessel/index_snapshot.h"

namespace nimbo::tessel {

class IndexSnapshotReader final : public index::IndexReader,
                                  public index::IndexReaderRegexp,
                                  public index::IndexReaderFuzzy,
                                  public index::IndexReaderContains,
                                  public index::IndexReaderTermsUnion {
 public:
  explicit IndexSnapshotReader(std::shared_ptr<IndexSnapshot> snapshot) : snapshot_(std::move(snapshot)) {}

  Result<std::unique_ptr<index::TermFieldReader>> TermFieldReader(std::string_view term, std::string_view field,
                                                                  bool includeFreq, bool includeNorm,
                                                                  bool includeTermVectors) override;
  Result<std::unique_ptr<index::DocIDReader>> DocIDReaderAll() override;
  Result<std::unique_ptr<index::DocIDReader>> DocIDReaderOnly(const std::vector<std::string>& ids) override;

  Result<std::unique_ptr<index::FieldDict>> FieldDictAll(std::string_view field) override;
  Result<std::unique_ptr<index::FieldDict>> FieldDictRange(std::string_view field, std::string_view start,
                                                           std::string_view end) override;
  Result<std::unique_ptr<index::FieldDict>> FieldDictPrefix(std::string_view field, std::string_view prefix) override;
  // Parsed with the Perl-like syntax; bounded by the expression's literal
  // prefix.
  Result<std::unique_ptr<index::FieldDict>> FieldDictRegexp(std::string_view field, std::string_view regexp) override;
  // Fuzziness must be 1 or 2.
  Result<std::unique_ptr<index::FieldDict>> FieldDictFuzzy(std::string_view field, std::string_view term,
                                                           int fuzziness, std::string_view prefix) override;
  Result<std::unique_ptr<index::FieldDictContains>> FieldDictContains(std::string_view field) override;
  Result<std::unique_ptr<index::TermFieldReader>> TermsUnionReader(std::string_view field,
                                                                   std::span<const std::string> terms) override;

  // Rebuilt from the stored values, "_id" left out.
  Result<std::unique_ptr<analysed::Document>> StoredDocument(std::string_view id) override;
  Result<std::unique_ptr<index::DocValueReader>> DocValueReader(const std::vector<std::string>& fields) override;
  Result<std::vector<std::string>> Fields() override;
  Result<std::optional<std::string>> GetInternal(std::string_view key) override;
  Result<uint64_t> DocCount() override;
  Result<std::string> ExternalID(std::string_view id) override;
  Result<index::IndexInternalID> InternalID(std::string_view id) override;

  // The snapshot read; null once closed.
  const std::shared_ptr<IndexSnapshot>& Snapshot() const { return snapshot_; }

 private:
  Status Close() override;

  // The global number of the live document with external ID `id`.
  Result<std::optional<uint64_t>> globalNumber(std::string_view id);

  std::shared_ptr<IndexSnapshot> snapshot_;
};

}  // namespace nimbo::tessel
