/*
 * Serves one segment from a single memory span: field-name lookup, per-field term dictionaries
 * loaded on demand, stored fields and doc values. Field numbers are kept shifted up by one, so
 * that 0 can mean an unknown field. FST loads and drops share one mutex. Stored-field visits
 * borrow scratch from a mutex-guarded pool so repeated visits reuse memory. Doc-value visits keep
 * per-caller reader copies in a reusable state tied to the segment that filled it, and
 * LoadDocValueReaders fills the readers separately from construction.
 */
#include "plinth/v15/segment_base.h"

#include <fmt/core.h>

#include <utility>

#include "plinth/v15/chunked_postings_list.h"
#include "plinth/v15/dictionary.h"
#include "plinth/v15/dictionary_writer.h"
#include "plinth/v15/doc_value_index.h"
#include "plinth/v15/reuse.h"
#include "plinth/v15/stored_fields_reader.h"
#include "plinth/v15/stored_value_iterator.h"

namespace nimbo::plinth::v15 {

// Scratch of one stored-fields visit, pooled per segment so that visits do
// not allocate once the pool has warmed up.
struct SegmentBase::VisitContext {
  // Handed to `values.Reset` as its working buffer on each visit.
  std::string buf;
  StoredValueIterator values;
};

namespace {

// Private doc-value readers of one caller, for one segment.
class DocValueReaderCopies final : public segment::DocVisitState {
 public:
  // The segment the copies were made from; a state brought from another segment is refilled.
  const SegmentBase* segment = nullptr;
  // Each pair holds a field number and a copy of that field's reader, so callers do not share
  // reader state.
  std::vector<std::pair<uint64_t, FieldDocValueReader>> readers;  // by requested field
};

}  // namespace

SegmentBase::SegmentBase(std::span<const uint8_t> mem, const SegmentLayout& layout,
                         std::vector<std::string> fields_inv, std::vector<uint64_t> dict_locs)
    : mem_(mem),
      layout_(layout),
      fields_inv_(std::move(fields_inv)),
      dict_locs_(std::move(dict_locs)) {
  // Field numbers index both vectors in parallel, so their sizes must match.
  NIMBO_CHECK(fields_inv_.size() == dict_locs_.size());
  fields_map_.reserve(fields_inv_.size());
  // Index 2 maps to 3, leaving 0 free to mean no such field. A repeated name keeps its first
  // number, since emplace does not overwrite.
  for (uint64_t i = 0; i < fields_inv_.size(); ++i) fields_map_.emplace(fields_inv_[i], i + 1);
  // One empty slot per field, filled on demand by FieldFst.
  field_fsts_.resize(fields_inv_.size());
}

SegmentBase::~SegmentBase() = default;

// Taken under FieldFst's lock; the next FieldFst call loads again, and pointers it returned before
// no longer point to live FSTs.
void SegmentBase::DropFieldFsts() {
  std::lock_guard lock(m_);
  for (auto& fst : field_fsts_) fst.reset();
}

Status SegmentBase::LoadDocValueReaders() {
  dv_readers_.clear();
  dv_names_.clear();
  // Both vectors were cleared first, so a repeat call starts fresh. A segment without doc values
  // or documents keeps no readers.
  if (layout_.docValueOffset == kAbsent || layout_.numDocs == 0) return {};
  std::vector<DocValueArea> areas;
  NIMBO_RETURN_IF_ERROR(ReadDocValueIndex(mem_, layout_.docValueOffset, fields_inv_.size(), &areas));
  // Readers are indexed by field number, and fields without an area stay empty. dv_names_ lists
  // only present fields, in field order.
  dv_readers_.resize(fields_inv_.size());
  for (uint64_t field = 0; field < areas.size(); ++field) {
    if (!areas[field].present()) continue;
    NIMBO_ASSIGN_OR_RETURN(auto reader, FieldDocValueReader::Load(mem_, areas[field].start, areas[field].end));
    dv_readers_[field].emplace(std::move(reader));
    dv_names_.push_back(fields_inv_[field]);
  }
  return {};
}

void SegmentBase::ComputeSize() {
  // An estimate: mapped bytes, plus each name and its number counted twice (the field list and the
  // map), plus each doc-value reader's chunk table. Readers count only after LoadDocValueReaders
  // has run.
  uint64_t n = sizeof(SegmentBase) + mem_.size();
  for (const std::string& name : fields_inv_) n += 2 * name.size() + 2 * sizeof(std::string) + 2 * sizeof(uint64_t);
  for (const auto& r : dv_readers_) {
    if (r) n += sizeof(FieldDocValueReader) + r->chunk_count() * sizeof(uint64_t);
  }
  size_ = n;
}

uint64_t SegmentBase::FieldNumberPlusOne(std::string_view name) const {
  auto it = fields_map_.find(name);
  // 0 for an unknown name, otherwise the field number plus one.
  return it == fields_map_.end() ? 0 : it->second;
}

Result<const weft::FST*> SegmentBase::FieldFst(uint64_t field) {
  std::lock_guard lock(m_);
  // The lock covers both the check and the load, so two callers cannot load the same field twice.
  if (field_fsts_[field]) return field_fsts_[field].get();
  const uint64_t location = dict_locs_[field];
  // Location 0 marks a field without a dictionary; nothing is cached, so each later call checks
  // again.
  if (location == 0) return nullptr;
  auto bytes = DictionaryFst(mem_, location);
  if (!bytes) return Fail(fmt::format("dictionary field {} weft err: {}", fields_inv_[field], bytes.error().message()));
  auto fst = weft::FST::Load(*bytes);
  if (!fst) return Fail(fmt::format("dictionary field {} weft err: {}", fields_inv_[field], fst.error().message()));
  // The returned pointer lives until DropFieldFsts or destruction.
  field_fsts_[field] = std::make_unique<weft::FST>(std::move(*fst));
  return field_fsts_[field].get();
}

Result<std::unique_ptr<segment::TermDictionary>> SegmentBase::Dictionary(std::string_view field) {
  const uint64_t plus_one = FieldNumberPlusOne(field);
  // An unknown field still yields a Dictionary, one without an FST.
  if (plus_one == 0) return std::make_unique<v15::Dictionary>(this, nullptr);
  NIMBO_ASSIGN_OR_RETURN(auto fst, FieldFst(plus_one - 1));
  return std::make_unique<v15::Dictionary>(this, fst);
}

// Numbers past the last document yield no ID rather than an error.
Result<std::optional<std::string_view>> SegmentBase::DocID(uint64_t number) const {
  if (number >= layout_.numDocs) return std::nullopt;
  StoredFieldsReader stored(mem_, layout_.numDocs, layout_.storedIndexOffset);
  NIMBO_ASSIGN_OR_RETURN(auto record, stored.Record(number));
  return std::string_view(reinterpret_cast<const char*>(record.id.data()), record.id.size());
}

Result<Roaring> SegmentBase::DocNumbers(std::span<const std::string> ids) {
  Roaring out;
  // No fields or no documents give the empty bitmap without looking up `_id`.
  if (fields_inv_.empty() || layout_.numDocs == 0) return out;
  NIMBO_ASSIGN_OR_RETURN(auto dict, Dictionary("_id"));
  const weft::FST* fst = static_cast<v15::Dictionary&>(*dict).fst();
  // A segment whose `_id` field has no dictionary holds none of the IDs.
  if (fst == nullptr) return out;
  NIMBO_ASSIGN_OR_RETURN(auto max_key, fst->GetMaxKey());
  std::unique_ptr<segment::PostingsList> list;
  for (const std::string& id : ids) {
    // IDs beyond the largest stored one cannot be present.
    if (id > max_key) continue;
    // The previous list is handed back for reuse, so one list object is refilled across IDs.
    NIMBO_ASSIGN_OR_RETURN(auto l, dict->PostingsList(id, nullptr, std::move(list)));
    list = std::move(l);
    // Each found ID ORs its documents into `out`; a duplicate ID sets the same bits again.
    static_cast<const ChunkedPostingsList&>(*list).OrInto(&out);
  }
  return out;
}

// Takes the most recently returned context, or makes a new one when the pool is empty.
std::unique_ptr<SegmentBase::VisitContext> SegmentBase::TakeVisitContext() const {
  std::lock_guard lock(contexts_m_);
  if (contexts_.empty()) return std::make_unique<VisitContext>();
  auto ctx = std::move(contexts_.back());
  contexts_.pop_back();
  return ctx;
}

// The pool never shrinks, so it ends up as large as the most visits that ran at once.
void SegmentBase::ReturnVisitContext(std::unique_ptr<VisitContext> ctx) const {
  std::lock_guard lock(contexts_m_);
  contexts_.push_back(std::move(ctx));
}

Status SegmentBase::VisitStoredFields(uint64_t number, const segment::StoredFieldValueVisitor& visitor) const {
  // Out-of-range numbers visit nothing and succeed.
  if (number >= layout_.numDocs) return {};
  StoredFieldsReader stored(mem_, layout_.numDocs, layout_.storedIndexOffset);
  NIMBO_ASSIGN_OR_RETURN(auto record, stored.Record(number));
  // `_id` is always visited first, with type 't' and no array positions; a false from the visitor
  // ends the visit there.
  if (!visitor("_id", 't', record.id, {})) return {};

  // Taken only after `_id`, so an early stop there costs no pool traffic.
  auto ctx = TakeVisitContext();
  // Wrapped in a lambda so every exit, error or early stop, still returns the context to the pool
  // below.
  auto visit = [&]() -> Status {
    StoredValueIterator& v = ctx->values;
    NIMBO_RETURN_IF_ERROR(v.Reset(record, &ctx->buf));
    for (v.SeekToFirst(); v.Valid(); v.Next()) {
      // A field number outside the known fields fails the visit rather than indexing past
      // `fields_inv_`.
      if (v.field() >= fields_inv_.size()) {
        return Fail(fmt::format("stored value of document {} names field {} of {}", number, v.field(),
                                fields_inv_.size()));
      }
      if (!visitor(fields_inv_[v.field()], static_cast<char>(v.type()), v.value(), v.array_positions())) return {};
    }
    // Passes on any error the iterator met while decoding values.
    return v.status();
  };
  Status status = visit();
  ReturnVisitContext(std::move(ctx));
  return status;
}

Result<std::unique_ptr<segment::DocVisitState>> SegmentBase::VisitDocValues(
    uint64_t number, std::span<const std::string> fields, const analysed::DocValueVisitor& visitor,
    std::unique_ptr<segment::DocVisitState> state) {
  // A state of another type, or none, gets fresh copies; one of this type is taken over.
  std::unique_ptr<DocValueReaderCopies> dvs = ReuseOrMake<DocValueReaderCopies>(std::move(state));
  // Copies made for another segment read that segment's bytes, so they are dropped.
  if (dvs->segment != this) {
    dvs->segment = this;
    dvs->readers.clear();
  }
  // Copies are made once per state: later calls with the same state reuse them even if `fields`
  // differs.
  if (dvs->readers.empty()) {
    for (const std::string& name : fields) {
      const uint64_t plus_one = FieldNumberPlusOne(name);
      if (plus_one == 0) continue;
      // Unknown fields and fields without doc values are skipped silently.
      if (const FieldDocValueReader* r = DocValues(plus_one - 1); r != nullptr) {
        dvs->readers.emplace_back(plus_one - 1, *r);
      }
    }
  }
  for (auto& [field, reader] : dvs->readers) {
    // A failed lookup returns the error, and the state is not handed back.
    NIMBO_ASSIGN_OR_RETURN(auto value, reader.Value(number));
    const std::string& name = fields_inv_[field];
    // Each term of the value goes to the visitor as a string view over the term bytes.
    FieldDocValueReader::ForEachTerm(value, [&](std::span<const uint8_t> term) {
      visitor(name, std::string_view(reinterpret_cast<const char*>(term.data()), term.size()));
    });
  }
  return std::unique_ptr<segment::DocVisitState>(std::move(dvs));
}

}  // namespace nimbo::plinth::v15
