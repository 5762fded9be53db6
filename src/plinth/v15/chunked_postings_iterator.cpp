/*
 * Iterates one term's postings. Seek and Next both go through Step. Step either takes the fast
 * path, which reads the next frequency/norm entry straight from the loaded chunk, or asks
 * NextDocNum for the next document. NextDocNum takes documents from a cursor over the actual
 * bitmap: the postings, the postings minus exclusions, or a set given through ReplaceActual. When
 * entries are read, SeekEntry places the frequency and location readers on that document's entry,
 * and ReadEntry decodes it. The streams hold one entry per posting, excluded ones included, so
 * all_ walks every posting and tells which document's entry the readers stand on.
 */
#include "plinth/v15/chunked_postings_iterator.h"

#include <fmt/core.h>

#include <utility>

#include "plinth/v15/chunked_postings_list.h"
#include "plinth/v15/segment_base.h"

namespace nimbo::plinth::v15 {

namespace {

Error Explain(const char* what, const Error& e) { return Error(fmt::format("{}: {}", what, e.message())); }

}  // namespace

Status ChunkedPostingsIterator::Reset(const ChunkedPostingsList& list, bool freq_norm, bool locations) {
  ClearState();
  list_ = &list;
  include_freq_norm_ = freq_norm || locations;
  include_locs_ = locations;
  fast_path_ = false;
  curr_chunk_ = kNoChunk;
  chunk_start_ = chunk_end_ = 0;
  freq_ = ByteReader();
  loc_ = ByteReader();
  frequency_ = 0;
  norm_bits_ = 0;
  has_locs_ = false;
  postings_ = nullptr;
  actual_is_postings_ = true;
  roaring_bitmap_clear(&actual_bm_.roaring);
  all_.Clear();
  actual_.Clear();
  // A one-hit list reads no streams. It starts consumed when its single document is excluded, so
  // the first Step finds nothing.
  one_hit_ = list.mode_ == ChunkedPostingsList::Mode::kOneHit;
  one_hit_consumed_ = true;

  switch (list.mode_) {
    case ChunkedPostingsList::Mode::kEmpty:
      return {};
    case ChunkedPostingsList::Mode::kOneHit:
      one_hit_consumed_ =
          list.excluded_ != nullptr && list.excluded_->contains(static_cast<uint32_t>(list.doc_num_1hit_));
      return {};
    case ChunkedPostingsList::Mode::kBitmap:
      break;
  }
  chunk_size_ = list.chunk_size_;
  postings_ = &list.postings_;
  if (include_freq_norm_) NIMBO_RETURN_IF_ERROR(freq_decoder_.Reset(list.segment_->mem(), list.freq_offset_));
  if (include_locs_) NIMBO_RETURN_IF_ERROR(loc_decoder_.Reset(list.segment_->mem(), list.loc_offset_));
  all_.Reset(*postings_);
  all_.SeekToFirst();
  if (list.excluded_ != nullptr && !list.excluded_->isEmpty()) {
    actual_bm_ = *postings_;
    actual_bm_ -= *list.excluded_;
    actual_is_postings_ = false;
    actual_.Reset(actual_bm_);
    actual_.SeekToFirst();
  }
  // The fast path needs the decoders and the returned documents to follow the same cursor, and it
  // decodes no locations.
  fast_path_ = actual_is_postings_ && include_freq_norm_ && !include_locs_;
  return {};
}

void ChunkedPostingsIterator::Step(uint64_t target) {
  // The common step: the next document of an unfiltered list, inside the
  // loaded chunk, where the decoders already stand on its entry.
  if (fast_path_ && all_.Valid()) {
    const uint64_t n = all_.doc();
    // On the first call curr_chunk_ is kNoChunk and both chunk bounds are 0, so the range check
    // fails and NextDocNum loads the chunk.
    if (n >= target && n >= chunk_start_ && n < chunk_end_) {
      auto entry = ReadFreqNormEntry(&freq_);
      if (!entry) [[unlikely]] return SetError(std::move(entry).error());
      all_.Next();
      posting_.Reset(n, entry->freq, static_cast<uint32_t>(entry->normBits),
                     segment::Posting::NormForm::kFieldLength);
      return SetValid(true);
    }
  }
  auto n = NextDocNum(target);
  if (!n) return SetError(std::move(n).error());
  if (!*n) return SetValid(false);
  if (one_hit_) {
    // A one-hit posting has frequency 1 when entries were asked for, else 0, and takes the norm
    // bits decoded from the dictionary value.
    posting_.Reset(**n, include_freq_norm_ ? 1 : 0, static_cast<uint32_t>(list_->norm_bits_1hit_),
                   segment::Posting::NormForm::kFieldLength);
    return SetValid(true);
  }
  posting_.Reset(**n, frequency_, static_cast<uint32_t>(norm_bits_), segment::Posting::NormForm::kFieldLength);
  if (include_locs_ && has_locs_) {
    locs_.clear();
    const auto& fields = list_->segment_->Fields();
    for (const LocationValue& l : loc_values_) {
      // A field index past the segment's field list gives an empty field name.
      std::string_view field = l.field < fields.size() ? std::string_view(fields[l.field]) : std::string_view();
      locs_.emplace_back(field, l.pos, l.start, l.end,
                         std::span<const uint64_t>(array_positions_).subspan(l.arrayBegin, l.arrayEnd - l.arrayBegin));
    }
    posting_.SetLocations(locs_);
  }
  SetValid(true);
}

Result<std::optional<uint64_t>> ChunkedPostingsIterator::NextDocNum(uint64_t target) {
  if (one_hit_) {
    if (one_hit_consumed_) return std::nullopt;
    one_hit_consumed_ = true;
    // The hit is marked consumed even when it lies below the target, so later calls also end.
    if (list_->doc_num_1hit_ < target) return std::nullopt;
    return list_->doc_num_1hit_;
  }
  // A null postings_ here means an empty list.
  if (postings_ == nullptr) return std::nullopt;

  DocCursor& it = actual_is_postings_ ? all_ : actual_;
  if (!it.Valid()) return std::nullopt;
  if (it.doc() < target) {
    // Inside the loaded chunk the skipped entries have to be read past
    // anyway, so walk; beyond it, jump, and SeekEntry re-finds the
    // decoders' place from the target's chunk.
    if (include_freq_norm_ && actual_is_postings_ && curr_chunk_ != kNoChunk && target < chunk_end_) {
      while (it.Valid() && it.doc() < target) {
        NIMBO_RETURN_IF_ERROR(SkipEntry());
        it.Next();
      }
    } else {
      // Roaring holds 32-bit values, so a larger target is clamped to UINT32_MAX.
      it.Seek(static_cast<uint32_t>(std::min<uint64_t>(target, UINT32_MAX)));
    }
    if (!it.Valid()) return std::nullopt;
  }
  const uint64_t n = it.doc();
  if (include_freq_norm_) {
    NIMBO_RETURN_IF_ERROR(SeekEntry(n));
    NIMBO_RETURN_IF_ERROR(ReadEntry());
    // `all_` stood on n; its entry is read now.
    if (!actual_is_postings_) all_.Next();
  }
  // When the actual bitmap is the postings, `it` is all_, so all_ also moves past n, matching
  // readers that are now past n's entry.
  it.Next();
  return n;
}

Status ChunkedPostingsIterator::LoadChunk(uint64_t chunk) {
  // This fails for a chunk index past the stream's count; an absent stream gives empty bytes.
  auto f = freq_decoder_.Chunk(chunk);
  if (!f) return Fail(Explain("error loading chunk", f.error()));
  freq_ = ByteReader(*f);
  if (include_locs_) {
    auto l = loc_decoder_.Chunk(chunk);
    if (!l) return Fail(Explain("error loading chunk", l.error()));
    loc_ = ByteReader(*l);
  }
  curr_chunk_ = chunk;
  // For example, chunk_size 1024 and chunk 3 give documents [3072, 4096).
  chunk_start_ = chunk * chunk_size_;
  chunk_end_ = chunk_start_ + chunk_size_;
  return {};
}

Status ChunkedPostingsIterator::SeekEntry(uint64_t n) {
  // `all_` follows the decoders: while it stands in the loaded chunk, its
  // current document is the one whose entry comes next.
  if (curr_chunk_ != kNoChunk && n >= chunk_start_ && n < chunk_end_ && all_.Valid() && all_.doc() <= n) {
    while (all_.doc() < n) {
      NIMBO_RETURN_IF_ERROR(SkipEntry());
      all_.Next();
    }
    return {};
  }
  NIMBO_RETURN_IF_ERROR(LoadChunk(n / chunk_size_));
  // Entries in a chunk come one per posting in document order, so the postings in [chunk_start_,
  // n) are the entries to skip. With postings 3075, 3080 and 3100 and n = 3100 in the chunk
  // starting at 3072, two entries are skipped.
  const uint64_t before = n == chunk_start_ ? 0 : roaring_bitmap_range_cardinality(&postings_->roaring, chunk_start_, n);
  for (uint64_t i = 0; i < before; ++i) NIMBO_RETURN_IF_ERROR(SkipEntry());
  if (!actual_is_postings_) {
    // A replaced document set may lead the iterator back before where
    // `all_` stands; restart it rather than move backwards.
    if (!all_.Valid() || all_.doc() > n) all_.SeekToFirst();
    all_.Seek(static_cast<uint32_t>(n));
  }
  return {};
}

Status ChunkedPostingsIterator::SkipEntry() {
  auto head = freq_.Uvarint();
  // A head of 0 or 1 has no norm after it; the low bit says whether a location entry follows in
  // the location stream.
  if (!head) return Fail(Explain("error optimized currChunkNext", Explain("error reading freqHasLocs", head.error())));
  if (*head > 1) {
    auto norm = freq_.Uvarint();
    if (!norm) return Fail(Explain("error optimized currChunkNext", norm.error()));
  }
  if (include_locs_ && (*head & 1) != 0) {
    auto num_bytes = loc_.Uvarint();
    if (!num_bytes) return Fail(Explain("error reading location numLocsBytes", num_bytes.error()));
    // A location entry is skipped by its byte length, without decoding.
    if (auto s = loc_.Skip(*num_bytes); !s) return Fail(Explain("error reading location numLocsBytes", s.error()));
  }
  return {};
}

Status ChunkedPostingsIterator::ReadEntry() {
  auto entry = ReadFreqNormEntry(&freq_);
  if (!entry) [[unlikely]] return Fail(std::move(entry).error());
  frequency_ = entry->freq;
  norm_bits_ = entry->normBits;
  has_locs_ = entry->hasLocations;
  if (include_locs_ && has_locs_) NIMBO_RETURN_IF_ERROR(ReadLocationEntry(&loc_, &loc_values_, &array_positions_));
  return {};
}

uint64_t ChunkedPostingsIterator::Size() const {
  // Reused vectors count at their capacity, since that memory stays held between lists.
  return sizeof(ChunkedPostingsIterator) + posting_.Size() + locs_.capacity() * sizeof(segment::Location) +
         array_positions_.capacity() * sizeof(uint64_t) + loc_values_.capacity() * sizeof(LocationValue);
}

const Roaring& ChunkedPostingsIterator::ActualBitmap() const {
  // A static empty bitmap stands in for empty and one-hit lists, so a reference can always be
  // returned.
  static const Roaring kEmpty;
  if (!actual_is_postings_) return actual_bm_;
  return postings_ != nullptr ? *postings_ : kEmpty;
}

std::optional<uint64_t> ChunkedPostingsIterator::DocNum1Hit() const {
  if (one_hit_ && !one_hit_consumed_) return list_->doc_num_1hit_;
  return std::nullopt;
}

void ChunkedPostingsIterator::ReplaceActual(Roaring actual) {
  // Empty and one-hit lists have no bitmap to replace, so the call does nothing for them.
  if (postings_ == nullptr) return;
  actual_bm_ = std::move(actual);
  actual_is_postings_ = false;
  // The fast path assumes the returned documents are the postings, which is no longer true.
  fast_path_ = false;
  actual_.Reset(actual_bm_);
  actual_.SeekToFirst();
}

}  // namespace nimbo::plinth::v15
