#include "plinth/v15/merger.h"

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <typeinfo>
#include <utility>
#include <vector>

#include "plinth/v15/byte_reader.h"
#include "plinth/v15/chunk_mode.h"
#include "plinth/v15/chunked_content_coder.h"
#include "plinth/v15/chunked_int_coder.h"
#include "plinth/v15/count_hash_writer.h"
#include "plinth/v15/dictionary.h"
#include "plinth/v15/dictionary_writer.h"
#include "plinth/v15/doc_value_index.h"
#include "plinth/v15/field_doc_value_reader.h"
#include "plinth/v15/fields_section.h"
#include "plinth/v15/file_segment.h"
#include "plinth/v15/file_writer.h"
#include "plinth/v15/footer.h"
#include "plinth/v15/one_hit.h"
#include "plinth/v15/posting_entries.h"
#include "plinth/v15/postings_writer.h"
#include "plinth/v15/raw_postings_reader.h"
#include "plinth/v15/segment_base.h"
#include "plinth/v15/stored_fields_reader.h"
#include "plinth/v15/stored_fields_writer.h"
#include "plinth/v15/term_enumerator.h"
#include "segment/segment_errors.h"
#include "util/byte_sink.h"

namespace nimbo::plinth::v15 {

namespace {

constexpr size_t kDefaultFileMergerBufferSize = 1048576;
constexpr unsigned kSegmentFileMode = 0600;
// How much merged output passes between two releases of the input files'
// pages (see InputPageReleaser).
constexpr uint64_t kInputPageReleaseBytes = 1u << 20;

using segment::kDropped;

std::span<const uint8_t> Bytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// Passes the merge's output on and, each time another
// kInputPageReleaseBytes have passed, releases the pages of the input files
// read so far. A merge reads each section of its inputs front to back,
// once, so those pages are seldom needed again; kept, a merge of a whole
// index would hold every input file resident until the inputs are dropped.
class InputPageReleaser final : public ByteSink {
 public:
  InputPageReleaser(ByteSink* under, std::vector<const FileSegment*> inputs)
      : under_(under), inputs_(std::move(inputs)) {}

  Result<size_t> Write(std::span<const uint8_t> bytes) override {
    NIMBO_ASSIGN_OR_RETURN(const size_t written, under_->Write(bytes));
    passed_ += written;
    if (passed_ >= kInputPageReleaseBytes) release();
    return written;
  }
  // The merge flushes when its output is complete: what it read since the
  // last release goes too.
  Status Flush() override {
    release();
    return under_->Flush();
  }

 private:
  void release() {
    passed_ = 0;
    for (const FileSegment* input : inputs_) input->ReleaseResidentPages();
  }

  ByteSink* under_;
  std::vector<const FileSegment*> inputs_;
  uint64_t passed_ = 0;
};

// One input segment as the merge sees it.
struct Input {
  SegmentBase* segment;
  const Roaring* drops;  // null when nothing is dropped
  std::vector<uint64_t>* newDocNums;
  std::string name;  // the file, for errors reading it
  // The merged number of the input's first kept document. Without drops,
  // document d becomes firstNew + d: postings are renumbered without
  // looking each document up.
  uint64_t firstNew = 0;
};

// Names the input in an error met reading it: a damaged file costs the
// merge, and the message says which file.
Error InputError(const Input& in, const Error& e) {
  return Error(fmt::format("{}: {}", in.name, e.message()), e.code());
}
Status FromInput(const Input& in, Status status) {
  if (status) return status;
  return Fail(InputError(in, status.error()));
}

class Merger {
 public:
  Merger(std::vector<Input> inputs, std::stop_token closing, CountHashWriter* w)
      : inputs_(std::move(inputs)), closing_(std::move(closing)), w_(w) {}

  // Writes every section but the footer, whose checksum the caller takes
  // from below its buffering; returns the layout the footer describes.
  Result<SegmentLayout> Run();

 private:
  Status CheckClosing() const {
    if (closing_.stop_requested()) return Fail(segment::ErrClosed());
    return {};
  }
  void NumberFields();
  Status WriteStoredFields();
  Status CopyStoredRecords(const Input& in);
  Status RewriteStoredRecords(const Input& in);
  Status WritePostingsAndDocValues();
  Status WriteFieldPostings(uint64_t field);
  Status MergeTerm(const TermEnumerator& terms);
  Status AppendPostings(size_t input);
  Status ReencodePostings(size_t input);
  uint64_t NewFieldNumber(std::string_view name) const;
  Status FinishTerm(std::string_view term);
  Status WriteFieldDocValues(uint64_t field, const std::vector<size_t>& taking_part);
  bool KeepsWholeDocValueChunk(size_t input, uint64_t chunk) const;

  std::vector<Input> inputs_;
  std::stop_token closing_;
  CountHashWriter* w_;

  std::vector<std::string> fields_inv_;  // merged numbering
  bool same_fields_ = true;
  uint64_t new_doc_count_ = 0;
  SegmentLayout layout_;
  std::vector<uint64_t> dict_locs_;
  std::vector<DocValueArea> dv_areas_;
  std::vector<ChunkedContentCoder::MetaData> dv_entries_;  // a copied chunk's entries, renumbered

  StoredFieldsWriter stored_;
  std::string stored_scratch_;

  std::unique_ptr<DictionaryWriter> dict_;
  std::unique_ptr<ChunkedIntCoder> freqs_;
  std::unique_ptr<ChunkedIntCoder> locs_;
  PostingsWriter postings_writer_;
  std::vector<uint32_t> docs_;  // new numbers of the term being merged, ascending
  std::vector<RawPostingsReader> readers_;  // per input, reused
  // Per input, the merged number of each of its fields; only when the
  // inputs' field lists differ and location entries must be rewritten.
  std::vector<std::vector<uint64_t>> new_fields_;
  std::vector<LocationValue> loc_values_;
  std::vector<uint64_t> array_positions_;
  std::vector<LocationRecord> loc_records_;
  std::vector<uint8_t> loc_scratch_;
  uint64_t last_doc_ = 0;
  uint64_t last_freq_ = 0;
  uint64_t last_norm_bits_ = 0;
};

void Merger::NumberFields() {
  for (const Input& in : inputs_) {
    for (const std::string& name : in.segment->Fields()) fields_inv_.push_back(name);
    if (in.segment->Fields() != inputs_.front().segment->Fields()) same_fields_ = false;
  }
  std::sort(fields_inv_.begin(), fields_inv_.end());
  fields_inv_.erase(std::unique(fields_inv_.begin(), fields_inv_.end()), fields_inv_.end());
  std::erase(fields_inv_, "_id");
  fields_inv_.insert(fields_inv_.begin(), "_id");
}

Result<SegmentLayout> Merger::Run() {
  NumberFields();
  for (const Input& in : inputs_) {
    const uint64_t count = in.segment->Count();
    const uint64_t dropped = in.drops == nullptr ? 0 : roaring_bitmap_range_cardinality(&in.drops->roaring, 0, count);
    new_doc_count_ += count - dropped;
  }
  NIMBO_RETURN_IF_ERROR(CheckClosing());

  layout_.chunkMode = kDefaultChunkMode;
  layout_.numDocs = new_doc_count_;
  dict_locs_.assign(fields_inv_.size(), 0);
  dv_areas_.assign(fields_inv_.size(), DocValueArea{});
  if (new_doc_count_ > 0) {
    NIMBO_RETURN_IF_ERROR(WriteStoredFields());
    NIMBO_RETURN_IF_ERROR(WritePostingsAndDocValues());
  } else {
    layout_.storedIndexOffset = 0;
    layout_.docValueOffset = kAbsent;
    // Nothing survives, but every input document still needs its entry.
    for (const Input& in : inputs_) in.newDocNums->assign(in.segment->Count(), kDropped);
  }
  NIMBO_ASSIGN_OR_RETURN(layout_.fieldsIndexOffset, WriteFields(w_, fields_inv_, dict_locs_));
  return layout_;
}

// ---- stored fields

Status Merger::WriteStoredFields() {
  uint64_t next = 0;
  for (Input& in : inputs_) {
    NIMBO_RETURN_IF_ERROR(CheckClosing());
    const uint64_t count = in.segment->Count();
    in.newDocNums->assign(count, kDropped);
    in.firstNew = next;
    const bool drops_nothing = in.drops == nullptr || in.drops->isEmpty();
    if (same_fields_ && drops_nothing) {
      for (uint64_t d = 0; d < count; ++d) (*in.newDocNums)[d] = next++;
      NIMBO_RETURN_IF_ERROR(CopyStoredRecords(in));
      continue;
    }
    for (uint64_t d = 0; d < count; ++d) {
      if (in.drops != nullptr && in.drops->contains(static_cast<uint32_t>(d))) continue;
      (*in.newDocNums)[d] = next++;
    }
    NIMBO_RETURN_IF_ERROR(RewriteStoredRecords(in));
  }
  NIMBO_ASSIGN_OR_RETURN(layout_.storedIndexOffset, stored_.WriteIndex(w_));
  return {};
}

// Copies a segment's stored records as they are: with the same field
// numbering and no document dropped, only their offsets move.
Status Merger::CopyStoredRecords(const Input& in) {
  const uint64_t count = in.segment->Count();
  if (count == 0) return {};
  const auto mem = in.segment->mem();
  StoredFieldsReader reader(mem, count, in.segment->layout().storedIndexOffset);
  const auto first = reader.Record(0);
  if (!first) return Fail(InputError(in, first.error()));
  const auto last = reader.Record(count - 1);
  if (!last) return Fail(InputError(in, last.error()));
  std::vector<uint64_t> old_offsets(count);
  for (uint64_t d = 0; d < count; ++d) {
    old_offsets[d] = DecodeU64(mem.data() + in.segment->layout().storedIndexOffset + 8 * d);
  }
  const uint64_t old_start = old_offsets.front();
  const uint64_t old_end = static_cast<uint64_t>(last->compressed.data() + last->compressed.size() - mem.data());
  if (old_end < old_start) return Fail(InputError(in, Error("stored records end before they start")));
  const uint64_t new_start = w_->Count();
  NIMBO_RETURN_IF_ERROR(w_->WriteAll(mem.subspan(old_start, old_end - old_start)));
  for (uint64_t offset : old_offsets) stored_.AddCopiedRecord(offset - old_start + new_start);
  return {};
}

// Writes the kept documents' stored values anew under the merged field
// numbers.
Status Merger::RewriteStoredRecords(const Input& in) {
  struct Value {
    uint64_t field;
    uint8_t type;
    size_t begin, len;
    std::vector<uint64_t> arrayPositions;
  };
  std::vector<Value> values;
  std::string id;
  for (uint64_t d = 0; d < in.segment->Count(); ++d) {
    if ((*in.newDocNums)[d] == kDropped) continue;
    values.clear();
    stored_scratch_.clear();
    id.clear();
    auto status = in.segment->VisitStoredFields(d, [&](std::string_view field, char type,
                                                       std::span<const uint8_t> value,
                                                       std::span<const uint64_t> array_positions) {
      if (field == "_id") {
        id.assign(reinterpret_cast<const char*>(value.data()), value.size());
        return true;
      }
      auto it = std::lower_bound(fields_inv_.begin() + 1, fields_inv_.end(), field);
      values.push_back({static_cast<uint64_t>(it - fields_inv_.begin()), static_cast<uint8_t>(type),
                        stored_scratch_.size(), value.size(),
                        std::vector<uint64_t>(array_positions.begin(), array_positions.end())});
      stored_scratch_.append(reinterpret_cast<const char*>(value.data()), value.size());
      return true;
    });
    NIMBO_RETURN_IF_ERROR(FromInput(in, std::move(status)));
    std::stable_sort(values.begin(), values.end(), [](const Value& a, const Value& b) { return a.field < b.field; });
    stored_.StartDocument(Bytes(id));
    for (const Value& v : values) {
      stored_.AddValue(v.field, v.type, Bytes(std::string_view(stored_scratch_).substr(v.begin, v.len)),
                       v.arrayPositions);
    }
    NIMBO_RETURN_IF_ERROR(stored_.FinishDocument(w_));
  }
  return {};
}

// ---- postings, dictionaries and doc values

Error DocBeyondCount(std::string_view field, uint64_t doc, uint64_t count) {
  return Error(fmt::format("doc values of field '{}': document {} not below the segment's {} documents", field, doc,
                           count));
}

Status Merger::WritePostingsAndDocValues() {
  NIMBO_ASSIGN_OR_RETURN(auto dict, DictionaryWriter::New());
  dict_ = std::move(dict);
  freqs_ = std::make_unique<ChunkedIntCoder>(1024, new_doc_count_ - 1);
  locs_ = std::make_unique<ChunkedIntCoder>(1024, new_doc_count_ - 1);
  readers_.resize(inputs_.size());
  if (!same_fields_) {
    new_fields_.resize(inputs_.size());
    for (size_t i = 0; i < inputs_.size(); ++i) {
      for (const std::string& name : inputs_[i].segment->Fields()) new_fields_[i].push_back(NewFieldNumber(name));
    }
  }
  for (uint64_t field = 0; field < fields_inv_.size(); ++field) {
    NIMBO_RETURN_IF_ERROR(WriteFieldPostings(field));
  }
  NIMBO_ASSIGN_OR_RETURN(layout_.docValueOffset, WriteDocValueIndex(w_, dv_areas_));
  return {};
}

Status Merger::WriteFieldPostings(uint64_t field) {
  const std::string& name = fields_inv_[field];
  std::vector<const weft::FST*> fsts(inputs_.size(), nullptr);
  std::vector<size_t> taking_part;
  for (size_t i = 0; i < inputs_.size(); ++i) {
    NIMBO_RETURN_IF_ERROR(CheckClosing());
    const uint64_t plus_one = inputs_[i].segment->FieldNumberPlusOne(name);
    if (plus_one == 0) continue;
    auto fst = inputs_[i].segment->FieldFst(plus_one - 1);
    if (!fst) return Fail(InputError(inputs_[i], fst.error()));
    if (*fst == nullptr) continue;
    fsts[i] = *fst;
    taking_part.push_back(i);
  }
  TermEnumerator terms(fsts);
  for (terms.SeekToFirst(); terms.Valid(); terms.Next()) {
    NIMBO_RETURN_IF_ERROR(CheckClosing());
    NIMBO_RETURN_IF_ERROR(MergeTerm(terms));
  }
  if (!terms.status()) return FromInput(inputs_[terms.failed_input()], terms.status());
  NIMBO_ASSIGN_OR_RETURN(dict_locs_[field], dict_->Finish(w_));
  return WriteFieldDocValues(field, taking_part);
}

Status Merger::MergeTerm(const TermEnumerator& terms) {
  // Every input's documents first: the live count fixes the chunk size.
  docs_.clear();
  for (size_t i : terms.Inputs()) {
    const Input& in = inputs_[i];
    NIMBO_RETURN_IF_ERROR(FromInput(in, readers_[i].Reset(in.segment->mem(), in.segment->Count(), terms.Value(i))));
    if (in.drops == nullptr) {
      for (uint32_t d : readers_[i].Docs()) docs_.push_back(static_cast<uint32_t>(in.firstNew + d));
      continue;
    }
    const std::vector<uint64_t>& new_nums = *in.newDocNums;
    for (uint32_t d : readers_[i].Docs()) {
      if (new_nums[d] != kDropped) docs_.push_back(static_cast<uint32_t>(new_nums[d]));
    }
  }
  // A term of one input stored there as a 1-hit value stays one when its
  // document survives and its new number fits: frequency 1 and no locations
  // carry over, so only the number changes and the coders can be skipped.
  if (docs_.size() == 1 && terms.Inputs().size() == 1 && IsOneHit(terms.Value(terms.Inputs().front()))) {
    const OneHit hit = DecodeOneHit(terms.Value(terms.Inputs().front()));
    if (auto value = EncodeOneHit(docs_.front(), hit.normBits)) return dict_->Insert(terms.Term(), *value);
  }
  NIMBO_ASSIGN_OR_RETURN(auto chunk_size, ChunkSize(kDefaultChunkMode, docs_.size(), new_doc_count_));
  freqs_->SetChunkSize(chunk_size, new_doc_count_ - 1);
  locs_->SetChunkSize(chunk_size, new_doc_count_ - 1);
  for (size_t i : terms.Inputs()) NIMBO_RETURN_IF_ERROR(FromInput(inputs_[i], AppendPostings(i)));
  return FinishTerm(terms.Term());
}

uint64_t Merger::NewFieldNumber(std::string_view name) const {
  if (name == "_id") return 0;
  return static_cast<uint64_t>(std::lower_bound(fields_inv_.begin() + 1, fields_inv_.end(), name) -
                               fields_inv_.begin());
}

Status Merger::AppendPostings(size_t input) {
  if (!same_fields_) return ReencodePostings(input);
  // Same numbering: the entries' bytes are valid as they stand. The kept
  // documents of a run that lands in one chunk of the merged streams have
  // their entries back to back in the input, so each run is one copy.
  const Input& in = inputs_[input];
  RawPostingsReader& reader = readers_[input];
  const std::span<const uint32_t> docs = reader.Docs();
  const uint64_t chunk_size = freqs_->chunk_size();
  auto new_number = [&in](uint32_t d) { return in.drops == nullptr ? in.firstNew + d : (*in.newDocNums)[d]; };
  for (size_t i = 0; i < docs.size();) {
    const uint64_t first = new_number(docs[i]);
    size_t j = i + 1;
    if (first == kDropped) {
      while (j < docs.size() && new_number(docs[j]) == kDropped) ++j;
      NIMBO_RETURN_IF_ERROR(reader.NextEntries(j - i));
      i = j;
      continue;
    }
    const uint64_t chunk_end = first - first % chunk_size + chunk_size;
    uint64_t last = first;
    for (; j < docs.size(); ++j) {
      const uint64_t n = new_number(docs[j]);
      if (n == kDropped || n >= chunk_end) break;
      last = n;
    }
    NIMBO_ASSIGN_OR_RETURN(auto run, reader.NextEntries(j - i));
    freqs_->AddBytes(first, run.freqBytes);
    if (!run.locBytes.empty()) locs_->AddBytes(first, run.locBytes);
    last_doc_ = last;
    last_freq_ = run.lastFrequency;
    last_norm_bits_ = run.lastNormBits;
    i = j;
  }
  return {};
}

// Locations name fields by number: under a different field numbering each
// entry is decoded and written anew. Norms are the field lengths' 32 bits.
Status Merger::ReencodePostings(size_t input) {
  const Input& in = inputs_[input];
  const std::vector<uint64_t>& new_nums = *in.newDocNums;
  RawPostingsReader& reader = readers_[input];
  for (reader.SeekToFirst(); reader.Valid(); reader.Next()) {
    const RawPostingsReader::Posting& p = reader.posting();
    const uint64_t n = in.drops == nullptr ? in.firstNew + p.number : new_nums[p.number];
    if (n == kDropped) continue;
    last_doc_ = n;
    last_freq_ = p.frequency;
    last_norm_bits_ = static_cast<uint32_t>(p.normBits);
    loc_records_.clear();
    if (!p.locBytes.empty()) {
      ByteReader entry(p.locBytes);
      NIMBO_RETURN_IF_ERROR(ReadLocationEntry(&entry, &loc_values_, &array_positions_));
      const std::vector<uint64_t>& new_fields = new_fields_[input];
      for (const LocationValue& l : loc_values_) {
        const uint64_t field = l.field < new_fields.size() ? new_fields[l.field] : NewFieldNumber("");
        loc_records_.push_back({field, l.pos, l.start, l.end,
                                std::span<const uint64_t>(array_positions_).subspan(l.arrayBegin,
                                                                                    l.arrayEnd - l.arrayBegin)});
      }
    }
    AddFreqNormEntry(freqs_.get(), n, {p.frequency, !loc_records_.empty(), last_norm_bits_});
    if (!loc_records_.empty()) AddLocationEntry(locs_.get(), n, loc_records_, &loc_scratch_);
  }
  return reader.status();
}

Status Merger::FinishTerm(std::string_view term) {
  freqs_->Close();
  locs_->Close();
  std::optional<OneHit> one_hit;
  if (docs_.size() == 1 && locs_->Empty() && last_freq_ == 1 && docs_.front() == last_doc_) {
    one_hit = OneHit{last_doc_, last_norm_bits_};
  }
  NIMBO_ASSIGN_OR_RETURN(auto value, postings_writer_.Write(docs_, *freqs_, *locs_, one_hit, w_));
  if (value != 0) NIMBO_RETURN_IF_ERROR(dict_->Insert(term, value));
  last_doc_ = last_freq_ = last_norm_bits_ = 0;
  return {};
}

Status Merger::WriteFieldDocValues(uint64_t field, const std::vector<size_t>& taking_part) {
  const std::string& name = fields_inv_[field];
  const uint64_t start = w_->Count();
  ChunkedContentCoder coder(FieldDocValueReader::kChunkSize, new_doc_count_ - 1, w_, /*progressive_write=*/true);
  bool any = false;
  for (size_t i : taking_part) {
    NIMBO_RETURN_IF_ERROR(CheckClosing());
    const Input& in = inputs_[i];
    const FieldDocValueReader* template_reader = in.segment->DocValues(in.segment->FieldNumberPlusOne(name) - 1);
    if (template_reader == nullptr) continue;
    any = true;
    FieldDocValueReader reader = *template_reader;
    // Errors of the coder are the output's; the reader's name the input.
    Status written;
    auto add = [&](uint64_t doc, std::span<const uint8_t> value) -> Status {
      if (doc >= in.newDocNums->size()) return Fail(DocBeyondCount(name, doc, in.newDocNums->size()));
      const uint64_t n = (*in.newDocNums)[doc];
      if (n == kDropped) return {};
      written = coder.Add(n, value);
      return written;
    };
    for (uint64_t chunk = 0; chunk < reader.chunk_count(); ++chunk) {
      if (KeepsWholeDocValueChunk(i, chunk)) {
        auto stored = reader.Stored(chunk);
        if (!stored) return Fail(InputError(in, stored.error()));
        if (*stored) {
          const auto& entries = (*stored)->entries;
          if (entries.back().DocNum >= in.segment->Count()) {
            return Fail(InputError(in, DocBeyondCount(name, entries.back().DocNum, in.segment->Count())));
          }
          dv_entries_.assign(entries.begin(), entries.end());
          for (ChunkedContentCoder::MetaData& e : dv_entries_) e.DocNum += in.firstNew;
          NIMBO_RETURN_IF_ERROR(coder.AddChunk(in.firstNew / FieldDocValueReader::kChunkSize + chunk, dv_entries_,
                                               (*stored)->compressed));
          continue;
        }
      }
      auto status = reader.ForEachValueInChunk(chunk, add);
      NIMBO_RETURN_IF_ERROR(written);
      NIMBO_RETURN_IF_ERROR(FromInput(in, std::move(status)));
    }
  }
  if (!any) return {};
  NIMBO_RETURN_IF_ERROR(coder.FlushContents());
  NIMBO_RETURN_IF_ERROR(coder.Write());
  dv_areas_[field] = {start, w_->Count()};
  return {};
}

// Whether doc-value chunk `chunk` of input `input` becomes one chunk of the
// merged area with exactly its documents: nothing of the input is dropped,
// its documents start on a chunk boundary, and no other input's document
// falls into the chunk. Its Snappy block then stays valid as it is.
bool Merger::KeepsWholeDocValueChunk(size_t input, uint64_t chunk) const {
  const Input& in = inputs_[input];
  constexpr uint64_t kChunk = FieldDocValueReader::kChunkSize;
  if (in.drops != nullptr || in.firstNew % kChunk != 0) return false;
  return (chunk + 1) * kChunk <= in.segment->Count() || in.firstNew + in.segment->Count() == new_doc_count_;
}

}  // namespace

Result<segment::MergeResult> MergeSegments(std::span<const std::shared_ptr<segment::Segment>> segments,
                                           std::span<const Roaring* const> drops, const std::string& path,
                                           std::stop_token closing, segment::StatsReporter* stats) {
  if (!drops.empty() && drops.size() != segments.size()) {
    return Fail(fmt::format("merge: {} drop sets for {} segments", drops.size(), segments.size()));
  }
  segment::MergeResult result;
  result.newDocNums.resize(segments.size());
  std::vector<Input> inputs;
  inputs.reserve(segments.size());
  std::vector<const FileSegment*> files;
  for (size_t i = 0; i < segments.size(); ++i) {
    const segment::Segment& segment = *segments[i];
    auto* base = dynamic_cast<SegmentBase*>(segments[i].get());
    if (base == nullptr) return Fail(fmt::format("oops, unexpected segment type: {}", typeid(segment).name()));
    const Roaring* d = i < drops.size() ? drops[i] : nullptr;
    if (d != nullptr && d->isEmpty()) d = nullptr;
    const auto* persisted = dynamic_cast<const segment::PersistedSegment*>(&segment);
    if (const auto* file = dynamic_cast<const FileSegment*>(&segment)) files.push_back(file);
    inputs.push_back({base, d, &result.newDocNums[i],
                      persisted != nullptr ? fmt::format("segment file {}", persisted->Path())
                                           : fmt::format("in-memory segment {}", i)});
  }

  NIMBO_ASSIGN_OR_RETURN(auto file, FileWriter::Create(path, kSegmentFileMode));
  auto run = [&]() -> Status {
    // The checksum is taken under the buffer, over the large runs it passes
    // on, rather than over each of the merge's many small writes.
    CountHashWriter checksummed(&file);
    InputPageReleaser releasing(&checksummed, std::move(files));
    BufferedSink buffered(&releasing, kDefaultFileMergerBufferSize);
    CountHashWriter w = CountHashWriter::CountOnly(&buffered, stats);
    Merger merger(std::move(inputs), std::move(closing), &w);
    NIMBO_ASSIGN_OR_RETURN(auto layout, merger.Run());
    // The footer's checksum covers every byte before it.
    NIMBO_RETURN_IF_ERROR(buffered.Flush());
    NIMBO_RETURN_IF_ERROR(w.WriteAll(EncodeFooter(Footer{.layout = layout}, checksummed.Crc())));
    result.bytesWritten = w.Count();
    NIMBO_RETURN_IF_ERROR(buffered.Flush());
    NIMBO_RETURN_IF_ERROR(file.Sync());
    return file.Close();
  };
  if (auto status = run(); !status) {
    (void)file.Close();
    ::unlink(path.c_str());
    return Fail(std::move(status).error());
  }
  return result;
}

}  // namespace nimbo::plinth::v15
