#include "plinth/v15/segment_builder.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <utility>

#include "plinth/v15/chunk_mode.h"
#include "plinth/v15/count_hash_writer.h"
#include "plinth/v15/crc32.h"
#include "plinth/v15/fields_section.h"
#include "util/byte_sink.h"

namespace nimbo::plinth::v15 {

namespace {

// How far ahead the slot of a term to intern, or the location entry of a
// posting to write, is fetched: far enough to hide a miss, near enough to
// stay cached.
constexpr uint32_t kInternPrefetchDistance = 4;
constexpr size_t kLocPrefetchDistance = 8;

// The first eight bytes of a term as a big-endian integer (zero-padded):
// ordered like the terms themselves wherever they differ.
uint64_t SortPrefix(std::string_view term) {
  uint64_t prefix = 0;
  const size_t n = std::min<size_t>(term.size(), 8);
  for (size_t i = 0; i < n; ++i) prefix |= uint64_t{static_cast<uint8_t>(term[i])} << (56 - 8 * i);
  return prefix;
}

std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Calls `f` with each composite field, then each ordinary field, of a
// document: the order in which fields are numbered and folded.
template <typename F>
void VisitAllFields(const analysed::Document& doc, F&& f) {
  doc.VisitComposite([&](analysed::CompositeField& c) { f(static_cast<const analysed::Field&>(c)); });
  doc.VisitFields([&](analysed::Field& field) { f(static_cast<const analysed::Field&>(field)); });
}

}  // namespace

Result<std::unique_ptr<SegmentBuilder>> SegmentBuilder::Create() {
  NIMBO_ASSIGN_OR_RETURN(auto dict, DictionaryWriter::New());
  return std::unique_ptr<SegmentBuilder>(new SegmentBuilder(std::move(dict)));
}

uint32_t SegmentBuilder::DefineField(std::string_view name) {
  if (auto it = fields_map_.find(name); it != fields_map_.end()) return static_cast<uint32_t>(it->second - 1);
  fields_map_.emplace(std::string(name), fields_inv_.size() + 1);
  fields_inv_.emplace_back(name);
  return static_cast<uint32_t>(fields_inv_.size() - 1);
}

void SegmentBuilder::NumberFields(std::span<const analysed::Document* const> documents) {
  visited_fields_.clear();
  visit_begin_.clear();
  plain_begin_.clear();
  DefineField("_id");
  for (const analysed::Document* doc : documents) {
    visit_begin_.push_back(visited_fields_.size());
    doc->VisitComposite([&](analysed::CompositeField& c) { visited_fields_.push_back(DefineField(c.Name())); });
    plain_begin_.push_back(visited_fields_.size());
    doc->VisitFields([&](analysed::Field& f) { visited_fields_.push_back(DefineField(f.Name())); });
  }
  // Numbers follow name order ("_id" first); what was recorded in order of
  // first sight is renumbered.
  std::sort(fields_inv_.begin() + 1, fields_inv_.end());
  renumber_.resize(fields_inv_.size());
  for (uint32_t i = 0; i < fields_inv_.size(); ++i) {
    uint64_t& number = fields_map_.find(fields_inv_[i])->second;
    renumber_[number - 1] = i;
    number = i + 1;
  }
  for (uint32_t& field : visited_fields_) field = renumber_[field];

  const size_t n = fields_inv_.size();
  if (dicts_.size() < n) dicts_.resize(n);
  if (dict_keys_.size() < n) dict_keys_.resize(n);
  include_doc_values_.assign(n, false);
  doc_field_len_.assign(n, 0);
  doc_field_tf_.assign(n, nullptr);
  doc_field_merged_flag_.assign(n, false);
  if (doc_field_merged_.size() < n) doc_field_merged_.resize(n);
}

void SegmentBuilder::AddPosting(uint64_t doc, uint64_t field, uint32_t norm_bits, const analysed::TokenFreq& term) {
  const auto [list, inserted] =
      dicts_[field].Intern(term.Term, term.Hash(), static_cast<uint32_t>(list_counts_.size()));
  if (inserted) list_counts_.push_back(0);
  ++list_counts_[list];
  const uint64_t loc_begin = loc_bytes_.size();
  if (!term.Locations.empty()) {
    LocationEntryWriter entry(&loc_bytes_);
    term.Locations.ForEach([&](const analysed::TokenLocation& l) {
      uint64_t loc_field = field;
      if (!l.Field.empty()) {
        // Locations of a composite field name their source fields, mostly
        // the same one many times over: remember the last lookup.
        if (l.Field != last_loc_field_name_) {
          auto it = fields_map_.find(l.Field);
          if (it != fields_map_.end()) {
            last_loc_field_name_ = it->first;
            last_loc_field_ = it->second - 1;
          } else if (unknown_loc_field_.empty()) {
            // The caller's document broke the composite-field contract: the
            // build fails once the walk is over.
            unknown_loc_field_ = l.Field;
          }
        }
        loc_field = last_loc_field_;
      }
      entry.Add(loc_field, static_cast<uint64_t>(l.Position), static_cast<uint64_t>(l.Start),
                static_cast<uint64_t>(l.End), l.ArrayPositions);
    });
    entry.Finish();
  }
  postings_.push_back({list, norm_bits, static_cast<uint32_t>(doc),
                       static_cast<uint32_t>(loc_bytes_.size() - loc_begin), static_cast<uint32_t>(term.Frequency()),
                       loc_begin});
}

Status SegmentBuilder::CollectPostings(std::span<const analysed::Document* const> documents) {
  postings_.clear();
  loc_bytes_.clear();
  list_counts_.clear();
  last_loc_field_name_ = {};
  unknown_loc_field_.clear();
  for (uint64_t d = 0; d < documents.size(); ++d) {
    // Fold same-named fields: lengths add up, frequencies merge into the
    // first field's map (copied, since the fields' own results are shared).
    size_t visit = visit_begin_[d];
    VisitAllFields(*documents[d], [&](const analysed::Field& f) {
      const uint64_t field = visited_fields_[visit++];
      const analysed::TokenFrequencies& tfs = f.AnalyzedTokenFrequencies();
      doc_field_len_[field] += static_cast<uint64_t>(std::max(f.AnalyzedLength(), 0));
      if (doc_field_tf_[field] == nullptr) {
        doc_fields_touched_.push_back(field);
        doc_field_tf_[field] = &tfs;
        return;
      }
      analysed::TokenFrequencies& merged = doc_field_merged_[field];
      if (!doc_field_merged_flag_[field]) {
        merged = *doc_field_tf_[field];
        doc_field_tf_[field] = &merged;
        doc_field_merged_flag_[field] = true;
      }
      merged.MergeAll(f.Name(), tfs);
    });
    for (uint64_t field : doc_fields_touched_) {
      const uint32_t norm_bits = static_cast<uint32_t>(doc_field_len_[field]);
      const analysed::TokenFrequencies& tfs = *doc_field_tf_[field];
      const auto terms = static_cast<uint32_t>(tfs.size());
      for (uint32_t t = 0; t < terms; ++t) {
        if (t + kInternPrefetchDistance < terms) dicts_[field].Prefetch(tfs.At(t + kInternPrefetchDistance).Hash());
        AddPosting(d, field, norm_bits, tfs.At(t));
      }
      doc_field_len_[field] = 0;
      doc_field_tf_[field] = nullptr;
      doc_field_merged_flag_[field] = false;
    }
    doc_fields_touched_.clear();
  }
  if (!unknown_loc_field_.empty()) {
    return Fail(fmt::format("a composite field's location names field '{}', which no document of the batch has",
                            unknown_loc_field_));
  }
  SortTerms();
  GroupPostingsByList();
  return {};
}

// Orders keys by term. Most terms differ within their first eight bytes,
// so the keys are put in prefix order by a radix sort (one pass per
// prefix byte that not all keys share), and only runs of equal prefixes
// are then compared as strings.
void SegmentBuilder::SortKeys(std::vector<TermKey>* keys, std::vector<TermKey>* scratch) {
  const size_t n = keys->size();
  std::array<std::array<uint32_t, 256>, 8> counts{};
  for (const TermKey& k : *keys) {
    for (int b = 0; b < 8; ++b) ++counts[b][(k.prefix >> (8 * b)) & 0xFF];
  }
  scratch->resize(n);
  for (int b = 0; b < 8; ++b) {
    auto& count = counts[b];
    if (std::ranges::any_of(count, [n](uint32_t c) { return c == n; })) continue;
    uint32_t at = 0;
    for (uint32_t& c : count) at += std::exchange(c, at);
    for (const TermKey& k : *keys) (*scratch)[count[(k.prefix >> (8 * b)) & 0xFF]++] = k;
    keys->swap(*scratch);
  }
  for (auto run = keys->begin(); run != keys->end();) {
    auto run_end = std::find_if(run + 1, keys->end(), [&](const TermKey& k) { return k.prefix != run->prefix; });
    if (run_end - run > 1) {
      std::sort(run, run_end, [](const TermKey& a, const TermKey& b) { return a.term < b.term; });
    }
    run = run_end;
  }
}

void SegmentBuilder::SortTerms() {
  list_rank_.resize(list_counts_.size());
  uint32_t rank = 0;
  for (uint64_t field = 0; field < fields_inv_.size(); ++field) {
    auto& keys = dict_keys_[field];
    // Reserved to the size, not grown by doubling: the vectors keep their
    // storage from build to build.
    keys.reserve(dicts_[field].entries().size());
    for (const TermTable::Entry& e : dicts_[field].entries()) {
      const std::string_view term = dicts_[field].Term(e);
      keys.push_back({SortPrefix(term), term, e.id});
    }
    SortKeys(&keys, &sort_scratch_);
    for (TermKey& k : keys) {
      list_rank_[k.list] = rank;
      k.list = rank++;
    }
  }
}

// A stable counting sort into list rank order: postings were added in
// document order, so each list's postings stay in document order, and the
// lists come in the order they are written, so writing reads grouped_
// front to back.
void SegmentBuilder::GroupPostingsByList() {
  list_starts_.assign(list_counts_.size() + 1, 0);
  for (size_t id = 0; id < list_counts_.size(); ++id) list_starts_[list_rank_[id] + 1] = list_counts_[id];
  for (size_t r = 1; r < list_starts_.size(); ++r) list_starts_[r] += list_starts_[r - 1];
  list_next_.assign(list_starts_.begin(), list_starts_.end() - 1);
  // As large as postings_ at most, rather than double a smaller batch's.
  grouped_.reserve(postings_.capacity());
  grouped_.resize(postings_.size());
  for (const Posting& p : postings_) grouped_[list_next_[list_rank_[p.list]]++] = p;
}

Status SegmentBuilder::WriteStoredFields(std::span<const analysed::Document* const> documents, CountHashWriter* w) {
  stored_.Reset();
  for (uint64_t d = 0; d < documents.size(); ++d) {
    const analysed::Document* doc = documents[d];
    stored_refs_.clear();
    size_t visit = plain_begin_[d];
    doc->VisitFields([&](analysed::Field& f) {
      const uint64_t field = visited_fields_[visit++];
      const analysed::FieldIndexingOptions options = f.Options();
      if (options.IsStored()) stored_refs_.push_back({field, &f});
      if (options.IncludeDocValues()) include_doc_values_[field] = true;
    });
    std::stable_sort(stored_refs_.begin(), stored_refs_.end(),
                     [](const StoredRef& a, const StoredRef& b) { return a.field < b.field; });
    auto values = std::span<const StoredRef>(stored_refs_);
    std::string_view id;
    if (!values.empty() && values.front().field == 0) id = values.front().f->Value();
    stored_.StartDocument(Bytes(id));
    for (const StoredRef& r : values) {
      // Only the first "_id" value is kept, as the record's own ID.
      if (r.field == 0) continue;
      stored_.AddValue(r.field, static_cast<uint8_t>(r.f->EncodedFieldType()), Bytes(r.f->Value()),
                       r.f->ArrayPositions());
    }
    NIMBO_RETURN_IF_ERROR(stored_.FinishDocument(w));
  }
  NIMBO_ASSIGN_OR_RETURN(layout_.storedIndexOffset, stored_.WriteIndex(w));
  return {};
}

Status SegmentBuilder::WriteField(uint64_t field, uint64_t num_docs, CountHashWriter* w) {
  const bool doc_values = include_doc_values_[field];
  if (doc_values) {
    doc_values_.resize(num_docs);
    for (std::string& v : doc_values_) v.clear();
  }
  for (const TermKey& key : dict_keys_[field]) {
    const std::string_view term = key.term;
    const size_t first = list_starts_[key.list];
    const auto entries = std::span<const Posting>(grouped_).subspan(first, list_starts_[key.list + 1] - first);
    NIMBO_ASSIGN_OR_RETURN(auto chunk_size, ChunkSize(chunk_mode_, entries.size(), num_docs));
    freq_coder_->SetChunkSize(chunk_size, num_docs - 1);
    loc_coder_->SetChunkSize(chunk_size, num_docs - 1);
    docs_.clear();
    for (size_t i = 0; i < entries.size(); ++i) {
      const Posting& e = entries[i];
      // Location entries were laid down in document order and are read in
      // list order: fetch the one a few postings ahead while this one is
      // encoded. grouped_ runs on past this list into the next ones.
      if (first + i + kLocPrefetchDistance < grouped_.size()) {
        __builtin_prefetch(loc_bytes_.data() + grouped_[first + i + kLocPrefetchDistance].locBegin);
      }
      docs_.push_back(e.docNum);
      AddFreqNormEntry(freq_coder_.get(), e.docNum, {e.freq, e.locLen > 0, e.normBits});
      if (e.locLen > 0) {
        loc_coder_->AddBytes(e.docNum, std::span<const uint8_t>(loc_bytes_).subspan(e.locBegin, e.locLen));
      }
      if (doc_values) {
        doc_values_[e.docNum].append(term);
        doc_values_[e.docNum].push_back('\xFF');
      }
    }
    freq_coder_->Close();
    loc_coder_->Close();
    NIMBO_ASSIGN_OR_RETURN(auto offset, postings_writer_.Write(docs_, *freq_coder_, *loc_coder_, std::nullopt, w));
    if (offset != 0) NIMBO_RETURN_IF_ERROR(dict_->Insert(term, offset));
  }
  NIMBO_ASSIGN_OR_RETURN(dict_locs_[field], dict_->Finish(w));

  if (!doc_values) return {};
  ChunkedContentCoder coder(FieldDocValueReader::kChunkSize, num_docs - 1, w, /*progressive_write=*/false);
  for (uint64_t d = 0; d < num_docs; ++d) {
    if (!doc_values_[d].empty()) NIMBO_RETURN_IF_ERROR(coder.Add(d, Bytes(doc_values_[d])));
  }
  NIMBO_RETURN_IF_ERROR(coder.FlushContents());
  dv_areas_[field].start = w->Count();
  NIMBO_RETURN_IF_ERROR(coder.Write());
  dv_areas_[field].end = w->Count();
  return {};
}

Status SegmentBuilder::WritePostingsAndDocValues(uint64_t num_docs, CountHashWriter* w) {
  dict_locs_.assign(fields_inv_.size(), 0);
  dv_areas_.assign(fields_inv_.size(), DocValueArea{});
  if (num_docs == 0) {
    layout_.docValueOffset = 0;
    return {};
  }
  if (!freq_coder_) {
    freq_coder_ = std::make_unique<ChunkedIntCoder>(1024, num_docs - 1);
    loc_coder_ = std::make_unique<ChunkedIntCoder>(1024, num_docs - 1);
  }
  for (uint64_t field = 0; field < fields_inv_.size(); ++field) {
    NIMBO_RETURN_IF_ERROR(WriteField(field, num_docs, w));
  }
  NIMBO_ASSIGN_OR_RETURN(layout_.docValueOffset, WriteDocValueIndex(w, dv_areas_));
  return {};
}

Result<std::shared_ptr<MemorySegment>> SegmentBuilder::Build(std::span<const analysed::Document* const> documents,
                                                             uint32_t chunk_mode) {
  chunk_mode_ = chunk_mode;
  layout_ = SegmentLayout{};
  layout_.chunkMode = chunk_mode;
  layout_.numDocs = documents.size();

  std::vector<uint8_t> out;
  if (last_num_docs_ > 0) out.reserve(last_out_size_ / last_num_docs_ * (documents.size() + 100));
  VectorSink sink(&out);
  CountHashWriter w = CountHashWriter::CountOnly(&sink);

  NumberFields(documents);
  NIMBO_RETURN_IF_ERROR(CollectPostings(documents));
  NIMBO_RETURN_IF_ERROR(WriteStoredFields(documents, &w));
  NIMBO_RETURN_IF_ERROR(WritePostingsAndDocValues(documents.size(), &w));
  NIMBO_ASSIGN_OR_RETURN(layout_.fieldsIndexOffset, WriteFields(&w, fields_inv_, dict_locs_));

  const uint64_t out_size = out.size();
  const uint32_t crc = ExtendCrc32(0, out);
  NIMBO_ASSIGN_OR_RETURN(auto segment,
                         MemorySegment::InitSegmentBase(std::move(out), crc, layout_, fields_inv_, dict_locs_));
  Reset(documents.size(), out_size);
  return segment;
}

void SegmentBuilder::Reset(uint64_t num_docs, uint64_t out_size) {
  fields_map_.clear();
  fields_inv_.clear();
  for (auto& d : dicts_) d.Clear();
  for (auto& k : dict_keys_) k.clear();
  for (auto& m : doc_field_merged_) m = analysed::TokenFrequencies();
  stored_refs_.clear();
  last_num_docs_ = num_docs;
  last_out_size_ = out_size;
}

}  // namespace nimbo::plinth::v15
