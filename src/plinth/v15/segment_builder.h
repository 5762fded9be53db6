#pragma once
// Builds an in-memory segment from one batch of analysed documents.
//
// A SegmentBuilder is the reusable state of one build: maps, entry arrays,
// coders, buffers and the dictionary writer keep their storage from build
// to build, so a warmed-up builder allocates little beyond the output
// buffer.
// Not safe for concurrent use; the plugin pools builders.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "analysed/document.h"
#include "plinth/v15/chunked_content_coder.h"
#include "plinth/v15/chunked_int_coder.h"
#include "plinth/v15/dictionary_writer.h"
#include "plinth/v15/doc_value_index.h"
#include "plinth/v15/memory_segment.h"
#include "plinth/v15/posting_entries.h"
#include "plinth/v15/postings_writer.h"
#include "plinth/v15/stored_fields_writer.h"
#include "plinth/v15/term_table.h"
#include "util/error.h"
#include "util/string_hash.h"

namespace nimbo::plinth::v15 {

class SegmentBuilder {
 public:
  static Result<std::unique_ptr<SegmentBuilder>> Create();

  // Builds the segment of `documents` (each already analysed and carrying
  // its "_id" field); a document's position is its local number. The
  // documents are read, not kept. After a failure the builder must be
  // dropped.
  Result<std::shared_ptr<MemorySegment>> Build(std::span<const analysed::Document* const> documents, uint32_t chunk_mode);

 private:
  using NameMap = std::unordered_map<std::string, uint64_t, StringHash, std::equal_to<>>;

  // One document's entry in a term's postings. Its location entry is
  // encoded when the posting is added (compact bytes read in list order
  // later cost far fewer cache misses than location records would):
  // loc_bytes_[locBegin, locBegin + locLen), empty without locations.
  // Two copies of every posting of a batch are held at once (postings_
  // and grouped_), so the record is kept small: a term occurs in one
  // field of one document far fewer than 2^32 times.
  struct Posting {
    uint32_t list;
    uint32_t normBits;
    uint32_t docNum;
    uint32_t locLen;
    uint32_t freq;
    uint64_t locBegin;
  };

  // A distinct term of a field with its list: the id given when it was
  // interned until SortTerms, then its rank among all lists in writing
  // order.
  struct TermKey {
    uint64_t prefix;        // the term's first eight bytes, big-endian, zero-padded
    std::string_view term;  // a view of the dicts_ arena
    uint32_t list;
  };

  explicit SegmentBuilder(std::unique_ptr<DictionaryWriter> dict) : dict_(std::move(dict)) {}

  uint32_t DefineField(std::string_view name);
  void NumberFields(std::span<const analysed::Document* const> documents);
  Status CollectPostings(std::span<const analysed::Document* const> documents);
  void AddPosting(uint64_t doc, uint64_t field, uint32_t norm_bits, const analysed::TokenFreq& term);
  void SortTerms();
  static void SortKeys(std::vector<TermKey>* keys, std::vector<TermKey>* scratch);
  void GroupPostingsByList();
  Status WriteStoredFields(std::span<const analysed::Document* const> documents, CountHashWriter* w);
  Status WritePostingsAndDocValues(uint64_t num_docs, CountHashWriter* w);
  Status WriteField(uint64_t field, uint64_t num_docs, CountHashWriter* w);
  void Reset(uint64_t num_docs, uint64_t out_size);

  uint32_t chunk_mode_ = 0;
  SegmentLayout layout_;
  uint64_t last_num_docs_ = 0;
  uint64_t last_out_size_ = 0;

  NameMap fields_map_;  // name -> field number + 1
  std::vector<std::string> fields_inv_;
  std::vector<uint32_t> renumber_;  // number in order of first sight -> final number
  // The field number of every field visit (composite fields first, then
  // the others, as VisitAllFields goes), so that later walks over the same
  // documents need no name lookups: document d's visits start at
  // visit_begin_[d], its ordinary fields at plain_begin_[d].
  std::vector<uint32_t> visited_fields_;
  std::vector<size_t> visit_begin_;
  std::vector<size_t> plain_begin_;
  std::vector<TermTable> dicts_;  // per field: term -> list id
  // Per field: its distinct terms, sorted before writing.
  std::vector<std::vector<TermKey>> dict_keys_;
  std::vector<TermKey> sort_scratch_;
  std::vector<bool> include_doc_values_;

  // Every posting of the build in document order, then the same grouped
  // by list rank (still in document order within each list): the list of
  // rank r is grouped_[list_starts_[r], list_starts_[r + 1]).
  std::vector<Posting> postings_;
  std::vector<Posting> grouped_;
  std::vector<uint32_t> list_counts_;  // postings per list id
  std::vector<uint32_t> list_rank_;    // list id -> rank
  std::vector<size_t> list_starts_;
  std::vector<size_t> list_next_;
  std::vector<uint8_t> loc_bytes_;

  // Per-document folding of same-named fields, by field number.
  std::vector<uint64_t> doc_field_len_;
  std::vector<const analysed::TokenFrequencies*> doc_field_tf_;
  std::vector<bool> doc_field_merged_flag_;
  std::string_view last_loc_field_name_;  // a fields_map_ key
  uint64_t last_loc_field_ = 0;
  std::string unknown_loc_field_;  // the first location field no document has
  std::vector<analysed::TokenFrequencies> doc_field_merged_;
  std::vector<uint64_t> doc_fields_touched_;

  struct StoredRef {
    uint64_t field;
    const analysed::Field* f;
  };
  std::vector<StoredRef> stored_refs_;  // one document's stored values

  std::vector<uint64_t> dict_locs_;
  std::vector<DocValueArea> dv_areas_;
  std::vector<std::string> doc_values_;  // per document, for the field being written
  std::vector<uint32_t> docs_;  // of the term being written
  std::unique_ptr<ChunkedIntCoder> freq_coder_;
  std::unique_ptr<ChunkedIntCoder> loc_coder_;
  StoredFieldsWriter stored_;
  PostingsWriter postings_writer_;
  std::unique_ptr<DictionaryWriter> dict_;
};

}  // namespace nimbo::plinth::v15
