#pragma once
// Builds an in-memory segment from one batch of analysed documents.
//
// A Builder is the reusable state of one build: maps, entry arrays, coders,
// buffers and the dictionary writer keep their storage from build to
// build, so a warmed-up builder allocates little beyond the output buffer.
// Not safe for concurrent use; the plugin pools builders.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "index/document.h"
#include "plinth/v15/chunked_content_coder.h"
#include "plinth/v15/chunked_int_coder.h"
#include "plinth/v15/dictionary_writer.h"
#include "plinth/v15/doc_value_index.h"
#include "plinth/v15/posting_entries.h"
#include "plinth/v15/postings_writer.h"
#include "plinth/v15/segment_base.h"
#include "plinth/v15/stored_fields_writer.h"
#include "plinth/v15/term_table.h"
#include "util/error.h"
#include "util/string_hash.h"

namespace nimbo::plinth::v15 {

class Builder {
 public:
  static Result<std::unique_ptr<Builder>> Create();

  // Builds the segment of `documents` (each already analysed and carrying
  // its "_id" field); a document's position is its local number. The
  // documents are read, not kept. After a failure the builder must be
  // dropped.
  Result<std::shared_ptr<SegmentBase>> Build(std::span<index::Document* const> documents, uint32_t chunk_mode);

 private:
  using NameMap = std::unordered_map<std::string, uint64_t, StringHash, std::equal_to<>>;

  // One document's entry in a term's postings.
  struct FreqNorm {
    uint64_t docNum;
    uint64_t freq;
    uint32_t normBits;
    uint32_t numLocs;
  };
  struct Loc {
    uint64_t field;
    uint64_t pos;
    uint64_t start;
    uint64_t end;
    size_t arrayBegin;  // into loc_array_positions_
    size_t arrayLen;
  };

  explicit Builder(std::unique_ptr<DictionaryWriter> dict) : dict_(std::move(dict)) {}

  uint64_t DefineField(std::string_view name);
  void NumberFields(std::span<index::Document* const> documents);
  void CollectTerms(std::span<index::Document* const> documents);
  void CollectPostings(std::span<index::Document* const> documents);
  void AddPosting(uint32_t id, uint64_t doc, uint64_t field, uint32_t norm_bits, const index::TokenFreq& tf);
  Status WriteStoredFields(std::span<index::Document* const> documents, CountHashWriter* w);
  Status WritePostingsAndDocValues(uint64_t num_docs, CountHashWriter* w);
  Status WriteField(uint64_t field, uint64_t num_docs, CountHashWriter* w);
  void Reset(uint64_t num_docs, uint64_t out_size);

  uint32_t chunk_mode_ = 0;
  SegmentLayout layout_;
  uint64_t last_num_docs_ = 0;
  uint64_t last_out_size_ = 0;

  NameMap fields_map_;  // name -> field number + 1
  std::vector<std::string> fields_inv_;
  std::vector<TermTable> dicts_;  // per field: term -> list id
  // Per field: its distinct terms (views of the dicts_ arenas) with their
  // list ids, sorted by term before writing.
  std::vector<std::vector<std::pair<std::string_view, uint32_t>>> dict_keys_;
  // The list id of every term of every field visit, in visiting order:
  // the postings pass walks the same visits and so needs no lookups.
  std::vector<uint32_t> visit_ids_;
  std::vector<bool> include_doc_values_;

  // Each postings list's entries and locations are a window of one backing
  // array each, sized by counting before they are filled: per list id, the
  // window's start, capacity and filled length.
  std::vector<size_t> entry_begins_;
  std::vector<size_t> window_counts_;
  std::vector<size_t> entry_lens_;
  std::vector<size_t> loc_begins_;
  std::vector<size_t> loc_window_counts_;
  std::vector<size_t> loc_lens_;
  std::vector<FreqNorm> freq_norms_backing_;
  std::vector<Loc> locs_backing_;
  std::vector<uint64_t> loc_array_positions_;

  // Per-document folding of same-named fields, by field number.
  std::vector<uint64_t> doc_field_len_;
  std::vector<const index::TokenFrequencies*> doc_field_tf_;
  std::vector<size_t> doc_field_ids_;  // where the field's ids start in visit_ids_
  std::vector<bool> doc_field_merged_flag_;
  std::string_view last_loc_field_name_;  // a fields_map_ key
  uint64_t last_loc_field_ = 0;
  std::vector<index::TokenFrequencies> doc_field_merged_;
  std::vector<uint64_t> doc_fields_touched_;

  struct StoredRef {
    uint64_t field;
    const index::Field* f;
  };
  std::vector<StoredRef> stored_refs_;  // one document's stored values

  std::vector<uint64_t> dict_locs_;
  std::vector<DocValueArea> dv_areas_;
  std::vector<std::string> doc_values_;  // per document, for the field being written
  std::vector<LocationRecord> loc_records_;
  Roaring bitmap_;
  std::unique_ptr<ChunkedIntCoder> freqs_;
  std::unique_ptr<ChunkedIntCoder> locs_;
  StoredFieldsWriter stored_;
  PostingsWriter postings_writer_;
  std::unique_ptr<DictionaryWriter> dict_;
};

}  // namespace nimbo::plinth::v15
