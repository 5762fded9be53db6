/*
 * Walks the postings of one term in one field across a snapshot's segments in global number order,
 * using one postings iterator per segment. A single TermFieldDoc is filled with the internal ID
 * and, when asked, the frequency, norm and term vectors. New opens per-segment dictionaries,
 * postings lists and iterators, reusing those that a closed reader of the same field left with the
 * snapshot, and Close hands them back the same way. NewUnadorned instead wraps iterators given by
 * an optimization group and never hands anything back. A reader that has returned a posting
 * restarts from scratch when asked to move backwards.
 */
#include "index/tessel/index_snapshot_term_field_reader.h"

#include <fmt/core.h>

#include "analysed/size_constants.h"
#include "index/tessel/internal_id.h"
#include "index/tessel/optimize_settings.h"
#include "index/tessel/optimize_tfr_conjunction.h"
#include "index/tessel/optimize_tfr_conjunction_unadorned.h"
#include "index/tessel/optimize_tfr_disjunction_unadorned.h"
#include "segment/posting.h"

namespace nimbo::tessel {
namespace {

// Adds `reader` to the group of kind Group that `context` holds (a new one
// when it is null); a context of another kind is passed back unchanged.
template <typename Group>
Result<std::unique_ptr<index::OptimizableContext>> gather(IndexSnapshotTermFieldReader* reader,
                                                          std::unique_ptr<index::OptimizableContext> context,
                                                          std::string_view acrossSnapshots) {
  // The first reader asked starts the group, which is tied to that reader's snapshot.
  if (context == nullptr) context = std::make_unique<Group>(reader->Snapshot());
  auto* group = dynamic_cast<Group*>(context.get());
  // For a context of another kind, this reader is not added and the context is passed back as it
  // came.
  if (group == nullptr) return context;
  if (group->Snapshot() != reader->Snapshot()) return Fail(std::string(acrossSnapshots));
  group->Add(reader);
  return context;
}

// "% x": each byte in two hex digits, one space apart.
std::string spacedHex(std::string_view bytes) {
  // Example: the bytes 0x01 and 0xff become "01 ff".
  std::string out;
  for (const char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out += fmt::format("{:02x}", static_cast<uint8_t>(c));
  }
  return out;
}

}  // namespace

IndexSnapshotTermFieldReader::IndexSnapshotTermFieldReader(IndexSnapshot* snapshot, std::string_view term,
                                                           std::string_view field, bool includeFreq,
                                                           bool includeNorm, bool includeTermVectors)
    : snapshot_(snapshot),
      term_(term),
      field_(field),
      includeFreq_(includeFreq),
      includeNorm_(includeNorm),
      includeTermVectors_(includeTermVectors) {}

IndexSnapshotTermFieldReader::~IndexSnapshotTermFieldReader() = default;

Result<std::unique_ptr<IndexSnapshotTermFieldReader>> IndexSnapshotTermFieldReader::New(
    IndexSnapshot* snapshot, std::string_view term, std::string_view field, bool includeFreq, bool includeNorm,
    bool includeTermVectors) {
  std::unique_ptr<IndexSnapshotTermFieldReader> reader(
      new IndexSnapshotTermFieldReader(snapshot, term, field, includeFreq, includeNorm, includeTermVectors));
  // A closed reader's structures for this field are taken over, and open then refills them for
  // this term.
  if (std::optional<RecycledTermReader> recycled = snapshot->TakeRecycledTermReader(field)) {
    reader->dicts_ = std::move(recycled->dicts);
    reader->postings_ = std::move(recycled->postings);
    reader->iterators_ = std::move(recycled->iterators);
    reader->doc_ = std::move(recycled->doc);
  }
  NIMBO_RETURN_IF_ERROR(reader->open());
  // The searcher is counted as started only once open has succeeded.
  reader->count(Stat::TotTermSearchersStarted);
  return reader;
}

std::unique_ptr<IndexSnapshotTermFieldReader> IndexSnapshotTermFieldReader::NewUnadorned(
    IndexSnapshot* snapshot, std::string_view field, std::string_view term,
    std::vector<std::unique_ptr<segment::PostingsIterator>> iterators) {
  std::unique_ptr<IndexSnapshotTermFieldReader> reader(
      new IndexSnapshotTermFieldReader(snapshot, term, field, false, false, false));
  // Never recycled: Close hands nothing back, and restart seeks the given iterators instead of
  // reopening them.
  reader->recycle_ = false;
  for (const auto& it : iterators) {
    if (const auto* optimizable = dynamic_cast<const segment::OptimizablePostingsIterator*>(it.get())) {
      // Counted up front, from optimizable iterators only: a single-hit iterator adds 1 and any
      // other adds its bitmap's cardinality, so one single hit and a bitmap of 4 give 5.
      reader->unadornedCount_ +=
          optimizable->DocNum1Hit() ? 1 : optimizable->ActualBitmap().cardinality();
    }
  }
  reader->iterators_ = std::move(iterators);
  reader->doc_.Reset();
  reader->doc_.Term = term;
  reader->count(Stat::TotTermSearchersStarted);
  return reader;
}

Status IndexSnapshotTermFieldReader::open() {
  const auto& segments = snapshot_->Segments();
  // Recycled dictionaries are kept as they are; a fresh reader opens one per segment and stops at
  // the first failure.
  if (dicts_.empty()) {
    dicts_.reserve(segments.size());
    for (const auto& segment : segments) {
      NIMBO_ASSIGN_OR_RETURN(auto dict, segment->Segment().Dictionary(field_));
      dicts_.push_back(std::move(dict));
    }
  }
  postings_.resize(segments.size());
  iterators_.resize(segments.size());
  for (size_t i = 0; i < segments.size(); ++i) {
    // Each postings list leaves out the segment's deleted documents, and the previous list and
    // iterator are passed in for reuse.
    NIMBO_ASSIGN_OR_RETURN(postings_[i],
                           dicts_[i]->PostingsList(term_, segments[i]->Deleted(), std::move(postings_[i])));
    NIMBO_ASSIGN_OR_RETURN(iterators_[i], postings_[i]->Iterator(includeFreq_, includeNorm_, includeTermVectors_,
                                                                 std::move(iterators_[i])));
  }
  // Clears the position so the reader starts with nothing returned and no error.
  doc_.Reset();
  doc_.Term = term_;
  segmentOffset_ = 0;
  returned_ = false;
  ClearState();
  return {};
}

void IndexSnapshotTermFieldReader::restart() {
  // A restart is counted as one searcher finishing and another starting.
  count(Stat::TotTermSearchersFinished);
  if (recycle_) {
    // A failure while reopening becomes the reader's error.
    if (auto opened = open(); !opened) return SetError(std::move(opened).error());
  } else {
    // The group's iterators start over by themselves; no term could make
    // them again.
    for (const auto& it : iterators_) it->SeekToFirst();
    segmentOffset_ = 0;
    returned_ = false;
    ClearState();
  }
  count(Stat::TotTermSearchersStarted);
}

void IndexSnapshotTermFieldReader::SeekToFirst() {
  // A reader that already handed out a posting is reopened before going back to the start.
  if (returned_) restart();
  if (Failed()) return;
  segmentOffset_ = 0;
  if (iterators_.empty()) return SetValid(false);
  iterators_[0]->SeekToFirst();
  settle();
}

void IndexSnapshotTermFieldReader::Seek(std::string_view id) {
  // A target at or behind the posting last returned is a backward move, so the reader restarts
  // from the beginning.
  if (returned_ && doc_.ID >= id) restart();
  if (Failed()) return;
  // Every posting lies before the target.
  if (returned_ && !Valid()) return;
  auto global = NumberOfInternalID(id);
  // An ID that does not decode to a number fails the reader, with the ID's bytes shown in hex.
  if (!global) {
    return SetError(
        Error(fmt::format("error converting to doc number {} - {}", spacedHex(id), global.error().message())));
  }
  if (iterators_.empty()) return SetValid(false);
  const auto [segment, local] = snapshot_->SegmentAndLocal(*global);
  // A number past the last segment is reported as an error instead of being used as an index.
  if (segment >= iterators_.size()) {
    return SetError(Error(fmt::format("computed segment index {} out of bounds {}", segment, iterators_.size())));
  }
  // The target lies after the posting last answered, so in its segment or
  // a later one; the segments in between have nothing to answer.
  segmentOffset_ = segment;
  iterators_[segment]->Seek(local);
  settle();
}

void IndexSnapshotTermFieldReader::Next() {
  // Called only while valid; segmentOffset_ names the segment of the current posting.
  iterators_[segmentOffset_]->Next();
  settle();
}

void IndexSnapshotTermFieldReader::settle() {
  for (;;) {
    const segment::PostingsIterator& it = *iterators_[segmentOffset_];
    if (it.Valid()) {
      fill(it.posting());
      return SetValid(true);
    }
    // An iterator that ended with an error fails the whole reader instead of moving on to the next
    // segment.
    if (!it.status()) return SetError(it.status().error());
    if (segmentOffset_ + 1 == iterators_.size()) return SetValid(false);
    iterators_[++segmentOffset_]->SeekToFirst();
  }
}

void IndexSnapshotTermFieldReader::fill(const segment::Posting& posting) {
  // Example: with Offsets() {0, 50, 120} and posting 3 in segment 2, the internal ID encodes 123.
  SetInternalID(doc_.ID, snapshot_->Offsets()[segmentOffset_] + posting.Number());
  if (includeFreq_) doc_.Freq = posting.Frequency();
  if (includeNorm_) doc_.Norm = posting.Norm();
  if (includeTermVectors_) {
    const auto locations = posting.Locations();
    // Entries beyond the current count keep their storage for later
    // postings with more locations.
    doc_.Vectors.resize(locations.size());
    // Every field of a reused entry is overwritten, so nothing from an earlier posting remains.
    for (size_t i = 0; i < locations.size(); ++i) {
      const segment::Location& location = locations[i];
      index::TermFieldVector& vector = doc_.Vectors[i];
      vector.Field.assign(location.Field());
      vector.ArrayPositions.assign(location.ArrayPositions().begin(), location.ArrayPositions().end());
      vector.Pos = location.Pos();
      vector.Start = location.Start();
      vector.End = location.End();
    }
  }
  // Marks that a posting was handed out, so the next backward Seek or SeekToFirst restarts.
  returned_ = true;
}

uint64_t IndexSnapshotTermFieldReader::Count() const {
  // Unadorned readers hold no postings lists; their count was taken at construction.
  if (!recycle_) return unadornedCount_;
  uint64_t count = 0;
  for (const auto& list : postings_) count += list->Count();
  return count;
}

uint64_t IndexSnapshotTermFieldReader::Size() const {
  // An estimate: the object and its strings, a pointer per held structure, plus each list's and
  // iterator's own size.
  uint64_t size = sizeof(*this) + term_.size() + field_.size() + doc_.Size() +
                  analysed::kSizeOfPtr * (dicts_.size() + postings_.size() + iterators_.size());
  for (const auto& list : postings_) size += list->Size();
  for (const auto& it : iterators_) size += it->Size();
  return size;
}

Status IndexSnapshotTermFieldReader::Close() {
  // Closing twice counts and recycles only once.
  if (closed_) return {};
  closed_ = true;
  count(Stat::TotTermSearchersFinished);
  if (recycle_) {
    // Hands the per-segment structures and the doc buffer to the snapshot for the next reader of
    // this field, leaving this reader's members moved-from.
    snapshot_->RecycleTermReader(field_, RecycledTermReader{.dicts = std::move(dicts_),
                                                            .postings = std::move(postings_),
                                                            .iterators = std::move(iterators_),
                                                            .doc = std::move(doc_)});
  }
  return {};
}

Result<std::unique_ptr<index::OptimizableContext>> IndexSnapshotTermFieldReader::Optimize(
    std::string_view kind, std::unique_ptr<index::OptimizableContext> context) {
  // Each kind is served only while its setting is on, and the setting is read on every call.
  if (OptimizeConjunction && kind == "conjunction") {
    return gather<OptimizeTFRConjunction>(this, std::move(context),
                                          "tried to optimize conjunction across different snapshots");
  }
  if (OptimizeConjunctionUnadorned && kind == "conjunction:unadorned") {
    return gather<OptimizeTFRConjunctionUnadorned>(
        this, std::move(context), "tried to optimize unadorned conjunction across different snapshots");
  }
  if (OptimizeDisjunctionUnadorned && kind == "disjunction:unadorned") {
    return gather<OptimizeTFRDisjunctionUnadorned>(
        this, std::move(context), "tried to optimize unadorned disjunction across different snapshots");
  }
  // Unknown kinds and disabled settings return no context, dropping the one passed in.
  return nullptr;
}

void IndexSnapshotTermFieldReader::count(Stat stat) const {
  // Stats are recorded only when the snapshot has engine-shared state.
  if (EngineShared* shared = snapshot_->Shared()) shared->stats.Add(stat);
}

}  // namespace nimbo::tessel
