/*
 * Presents a shared index snapshot as a single index reader. Most methods build a
 * per-segment-aware reader over the snapshot for term postings, document IDs, dictionaries or doc
 * values. The rest answer a lookup directly from the segment that a global document number falls
 * in, split by SegmentAndLocal into a segment index and a local number. External IDs are resolved
 * by reading the postings of the "_id" field. Close drops the snapshot reference, and the methods
 * that dereference snapshot_ depend on it still being held.
 */
#include "index/tessel/index_snapshot_reader.h"

#include <fmt/core.h>

#include <unordered_set>

#include "document/field_list_document.h"
#include "document/stored_field.h"
#include "index/tessel/field_dict_bounds.h"
#include "index/tessel/index_snapshot_doc_id_reader.h"
#include "index/tessel/index_snapshot_doc_value_reader.h"
#include "index/tessel/index_snapshot_field_dict.h"
#include "index/tessel/index_snapshot_field_dict_contains.h"
#include "index/tessel/index_snapshot_term_field_reader.h"
#include "index/tessel/index_snapshot_terms_union.h"
#include "index/tessel/internal_id.h"
#include "index/tessel/levenshtein_builders.h"
#include "util/string_hash.h"
#include "weft/regexp/literal_prefix.h"
#include "weft/regexp/parser.h"
#include "weft/regexp/regexp.h"

namespace nimbo::tessel {
namespace {

// The field whose terms are the external IDs; StoredDocument leaves it out of the rebuilt
// document.
constexpr std::string_view kIDField = "_id";

// Turns a Result of a concrete reader into a Result of its interface, passing an error through
// unchanged.
template <typename Base, typename Derived>
Result<std::unique_ptr<Base>> upcast(Result<std::unique_ptr<Derived>> made) {
  if (!made) return std::unexpected(std::move(made).error());
  return std::unique_ptr<Base>(*std::move(made));
}

}  // namespace

Result<std::unique_ptr<index::TermFieldReader>> IndexSnapshotReader::TermFieldReader(
    std::string_view term, std::string_view field, bool includeFreq, bool includeNorm, bool includeTermVectors) {
  // The term reader gets a raw pointer, so it depends on this reader still holding the snapshot
  // until that reader is closed.
  return upcast<index::TermFieldReader>(IndexSnapshotTermFieldReader::New(snapshot_.get(), term, field, includeFreq,
                                                                          includeNorm, includeTermVectors));
}

Result<std::unique_ptr<index::DocIDReader>> IndexSnapshotReader::DocIDReaderAll() {
  // No ID list means every live document.
  return upcast<index::DocIDReader>(IndexSnapshotDocIDReader::New(*snapshot_, std::nullopt));
}

Result<std::unique_ptr<index::DocIDReader>> IndexSnapshotReader::DocIDReaderOnly(
    const std::vector<std::string>& ids) {
  // The span is only read inside New, which turns the IDs into per-segment bitmaps.
  return upcast<index::DocIDReader>(IndexSnapshotDocIDReader::New(*snapshot_, std::span<const std::string>(ids)));
}

Result<std::unique_ptr<index::FieldDict>> IndexSnapshotReader::FieldDictAll(std::string_view field) {
  // An empty start and end mean from the first term with no upper bound.
  return upcast<index::FieldDict>(IndexSnapshotFieldDict::New(*snapshot_, field, nullptr, "", ""));
}

Result<std::unique_ptr<index::FieldDict>> IndexSnapshotReader::FieldDictRange(std::string_view field,
                                                                             std::string_view start,
                                                                             std::string_view end) {
  return upcast<index::FieldDict>(IndexSnapshotFieldDict::New(*snapshot_, field, nullptr, start, RangeEndBound(end)));
}

Result<std::unique_ptr<index::FieldDict>> IndexSnapshotReader::FieldDictPrefix(std::string_view field,
                                                                              std::string_view prefix) {
  // A prefix search is the range from the prefix up to the exclusive bound IncrementPrefix gives.
  return upcast<index::FieldDict>(
      IndexSnapshotFieldDict::New(*snapshot_, field, nullptr, prefix, IncrementPrefix(prefix)));
}

Result<std::unique_ptr<index::FieldDict>> IndexSnapshotReader::FieldDictRegexp(std::string_view field,
                                                                              std::string_view regexp) {
  // The expression is parsed once and used twice: to build the automaton within DefaultLimit, and
  // to find the literal prefix that narrows the walked range.
  NIMBO_ASSIGN_OR_RETURN(const auto parsed, weft::regexp::Parse(regexp));
  NIMBO_ASSIGN_OR_RETURN(auto automaton,
                         weft::regexp::Regexp::NewParsedWithLimit(regexp, *parsed, weft::regexp::DefaultLimit));
  const std::string prefix = weft::regexp::LiteralPrefix(*parsed);
  return upcast<index::FieldDict>(
      IndexSnapshotFieldDict::New(*snapshot_, field, std::make_unique<weft::regexp::Regexp>(std::move(automaton)),
                                  prefix, IncrementPrefix(prefix)));
}

Result<std::unique_ptr<index::FieldDict>> IndexSnapshotReader::FieldDictFuzzy(std::string_view field,
                                                                             std::string_view term, int fuzziness,
                                                                             std::string_view prefix) {
  // Only edit distances 1 and 2 are accepted, and any other value, 0 included, fails before a DFA
  // is built.
  if (fuzziness != 1 && fuzziness != 2) return Fail("fuzziness exceeds the max limit");
  NIMBO_ASSIGN_OR_RETURN(auto automaton,
                         LevenshteinBuilder(fuzziness).BuildDfa(term, static_cast<uint8_t>(fuzziness)));
  // The prefix bounds the walked range as in FieldDictPrefix, and the DFA then checks the distance
  // of each term inside it.
  return upcast<index::FieldDict>(IndexSnapshotFieldDict::New(
      *snapshot_, field, std::make_unique<weft::levenshtein::DFA>(std::move(automaton)), prefix,
      IncrementPrefix(prefix)));
}

Result<std::unique_ptr<index::FieldDictContains>> IndexSnapshotReader::FieldDictContains(std::string_view field) {
  return upcast<index::FieldDictContains>(IndexSnapshotFieldDictContains::New(*snapshot_, field));
}

Result<std::unique_ptr<index::TermFieldReader>> IndexSnapshotReader::TermsUnionReader(
    std::string_view field, std::span<const std::string> terms) {
  return upcast<index::TermFieldReader>(NewTermsUnionReader(snapshot_.get(), field, terms));
}

Result<std::optional<uint64_t>> IndexSnapshotReader::globalNumber(std::string_view id) {
  // The external ID is looked up as a term of the "_id" field, without frequencies, norms or
  // vectors.
  NIMBO_ASSIGN_OR_RETURN(auto reader,
                         IndexSnapshotTermFieldReader::New(snapshot_.get(), id, kIDField, false, false, false));
  // Only the first posting of the term is used.
  reader->SeekToFirst();
  std::optional<uint64_t> global;
  if (reader->Valid()) {
    NIMBO_ASSIGN_OR_RETURN(global, NumberOfInternalID(reader->doc().ID));
  }
  // Both statuses are taken before either is checked, so Close runs even when the walk failed, and
  // the walk's error takes precedence.
  Status walked = reader->status();
  Status closed = reader->Close();
  NIMBO_RETURN_IF_ERROR(walked);
  NIMBO_RETURN_IF_ERROR(closed);
  return global;
}

Result<std::unique_ptr<analysed::Document>> IndexSnapshotReader::StoredDocument(std::string_view id) {
  NIMBO_ASSIGN_OR_RETURN(const std::optional<uint64_t> global, globalNumber(id));
  // An unknown ID is not an error: it yields a null document.
  if (!global) return nullptr;
  const auto [index, local] = snapshot_->SegmentAndLocal(*global);
  auto document = std::make_unique<document::FieldListDocument>(std::string(id));
  NIMBO_RETURN_IF_ERROR(snapshot_->Segments()[index]->Segment().VisitStoredFields(
      local, [&](std::string_view field, char type, std::span<const uint8_t> value,
                 std::span<const uint64_t> arrayPositions) {
        // Returning true lets the visit go on to the next stored field.
        if (field == kIDField) return true;
        auto rebuilt = document::NewStoredField(
            type, std::string(field), std::vector<uint64_t>(arrayPositions.begin(), arrayPositions.end()),
            std::string(reinterpret_cast<const char*>(value.data()), value.size()));
        // Values NewStoredField cannot rebuild are skipped.
        if (rebuilt) document->AddField(std::move(rebuilt));
        return true;
      }));
  return document;
}

Result<std::unique_ptr<index::DocValueReader>> IndexSnapshotReader::DocValueReader(
    const std::vector<std::string>& fields) {
  // This cannot fail; the per-segment work waits for the first VisitDocValues.
  return std::make_unique<IndexSnapshotDocValueReader>(*snapshot_, fields);
}

Result<std::vector<std::string>> IndexSnapshotReader::Fields() {
  std::vector<std::string> fields;
  // Keeps each field name once, in the order the segments first name it.
  std::unordered_set<std::string_view> seen;
  for (const auto& segment : snapshot_->Segments()) {
    for (const std::string& field : segment->Segment().Fields()) {
      if (seen.insert(field).second) fields.push_back(field);
    }
  }
  return fields;
}

Result<std::optional<std::string>> IndexSnapshotReader::GetInternal(std::string_view key) {
  const InternalMap& internal = snapshot_->Internal();
  const auto it = internal.find(key);
  // A missing key is nullopt, not an error.
  if (it == internal.end()) return std::nullopt;
  return it->second;
}

Result<uint64_t> IndexSnapshotReader::DocCount() { return snapshot_->DocCount(); }

Result<std::string> IndexSnapshotReader::ExternalID(std::string_view id) {
  NIMBO_ASSIGN_OR_RETURN(const uint64_t global, NumberOfInternalID(id));
  std::optional<std::string_view> external;
  // With no segments, SegmentAndLocal is not called and the number is reported as not found.
  if (!snapshot_->Segments().empty()) {
    const auto [index, local] = snapshot_->SegmentAndLocal(global);
    NIMBO_ASSIGN_OR_RETURN(external, snapshot_->Segments()[index]->Segment().DocID(local));
  }
  // This is also reached when the segment has no document at that local number.
  if (!external) return Fail(fmt::format("document number {} not found", global));
  return std::string(*external);
}

Result<index::IndexInternalID> IndexSnapshotReader::InternalID(std::string_view id) {
  NIMBO_ASSIGN_OR_RETURN(const std::optional<uint64_t> global, globalNumber(id));
  // An unknown external ID yields a default-constructed internal ID rather than an error.
  if (!global) return index::IndexInternalID();
  return InternalIDOf(*global);
}

Status IndexSnapshotReader::Close() {
  // Releases this reader's reference, after which Snapshot() returns null.
  snapshot_.reset();
  return {};
}

}  // namespace nimbo::tessel
