/*
 * Iterates one term's postings in ascending document order for three list modes: empty, a single
 * one-hit document held in the list itself, and a bitmap with chunked frequency and location
 * streams. For bitmaps, `all_` walks every document of the postings bitmap in step with the stream
 * decoders. `actual_` walks the documents to report, either postings minus exclusions or a
 * replaced set, whenever that set differs from the postings. NextDocNum advances the reporting
 * iterator; SeekEntry then loads the document's chunk and skips the earlier entries, and ReadEntry
 * decodes the document's own entry. NextAtOrAfter and NextRaw turn the result into a posting or
 * into raw entry bytes.
 */
#include "plinth/v15/postings_iterator.h"

#include <fmt/core.h>

#include <utility>

#include "plinth/v15/encoding.h"
#include "plinth/v15/postings_list.h"
#include "plinth/v15/segment_base.h"

namespace nimbo::plinth::v15 {

namespace {

Error Explain(const char* what, const Error& e) { return Error(fmt::format("{}: {}", what, e.message())); }

}  // namespace

Status PostingsIterator::Reset(const PostingsList& list, bool freq_norm, bool locations) {
  list_ = &list;
  // Locations cannot be found without the frequency entries that flag them, so asking for
  // locations also turns on frequency and norm.
  include_freq_norm_ = freq_norm || locations;
  include_locs_ = locations;
  curr_chunk_ = kNoChunk;
  freq_ = ByteReader();
  loc_ = ByteReader();
  frequency_ = 0;
  norm_bits_ = 0;
  has_locs_ = false;
  postings_ = nullptr;
  actual_is_postings_ = true;
  // This drops any document set left from an earlier list.
  roaring_bitmap_clear(&actual_bm_.roaring);
  one_hit_ = list.mode_ == PostingsList::Mode::kOneHit;
  // Starting consumed means an empty or bitmap list never reports a one-hit document; the kOneHit
  // case below clears the flag unless the document is excluded.
  one_hit_consumed_ = true;
  all_ = {};
  actual_ = {};

  switch (list.mode_) {
    case PostingsList::Mode::kEmpty:
      return {};
    case PostingsList::Mode::kOneHit:
      // An excluded one-hit document is marked consumed at once, so the iterator yields nothing.
      one_hit_consumed_ =
          list.excluded_ != nullptr && list.excluded_->contains(static_cast<uint32_t>(list.doc_num_1hit_));
      return {};
    case PostingsList::Mode::kBitmap:
      break;
  }
  chunk_size_ = list.chunk_size_;
  postings_ = &list.postings_;
  if (include_freq_norm_) NIMBO_RETURN_IF_ERROR(freq_decoder_.Reset(list.sb_->mem(), list.freq_offset_));
  if (include_locs_) NIMBO_RETURN_IF_ERROR(loc_decoder_.Reset(list.sb_->mem(), list.loc_offset_));
  roaring_init_iterator(&postings_->roaring, &all_);
  // Only a non-empty exclusion needs a second iterator; otherwise `all_` serves both for reporting
  // and for keeping step with the decoders.
  if (list.excluded_ != nullptr && !list.excluded_->isEmpty()) {
    actual_bm_ = *postings_;
    actual_bm_ -= *list.excluded_;
    actual_is_postings_ = false;
    roaring_init_iterator(&actual_bm_.roaring, &actual_);
  }
  return {};
}

Result<const segment::Posting*> PostingsIterator::NextAtOrAfter(uint64_t target) {
  auto n = NextDocNum(target);
  if (!n) return Fail(std::move(n).error());
  if (!*n) return nullptr;
  // A one-hit posting has frequency 1 and takes its norm from the dictionary value; its frequency
  // is reported as 0 when frequencies were not requested.
  if (one_hit_) {
    next_.Reset(**n, include_freq_norm_ ? 1 : 0, static_cast<uint32_t>(list_->norm_bits_1hit_),
                segment::Posting::NormForm::kFieldLength);
    return &next_;
  }
  if (!include_freq_norm_) {
    next_.Reset(**n, 0, 0, segment::Posting::NormForm::kFieldLength);
    return &next_;
  }
  next_.Reset(**n, frequency_, static_cast<uint32_t>(norm_bits_), segment::Posting::NormForm::kFieldLength);
  if (include_locs_ && has_locs_) {
    locs_.clear();
    for (const LocationValue& l : loc_values_) {
      const auto& fields = list_->sb_->Fields();
      // A field index outside the segment's field list yields an empty field name instead of an
      // error.
      std::string_view field = l.field < fields.size() ? std::string_view(fields[l.field]) : std::string_view();
      locs_.emplace_back(field, l.pos, l.start, l.end,
                         std::span<const uint64_t>(array_positions_).subspan(l.arrayBegin, l.arrayEnd - l.arrayBegin));
    }
    next_.SetLocations(locs_);
  }
  return &next_;
}

Result<std::optional<uint64_t>> PostingsIterator::NextDocNum(uint64_t target) {
  if (one_hit_) {
    if (one_hit_consumed_) return std::nullopt;
    one_hit_consumed_ = true;
    // The single document can be taken only once, and a target past it ends the iteration.
    if (list_->doc_num_1hit_ < target) return std::nullopt;
    return list_->doc_num_1hit_;
  }
  // Empty lists have no postings bitmap.
  if (postings_ == nullptr) return std::nullopt;

  roaring_uint32_iterator_t& it = actual_is_postings_ ? all_ : actual_;
  if (!it.has_value) return std::nullopt;
  if (it.current_value < target) {
    // Without entries to keep in step, or when the target lies beyond the
    // loaded chunk, jump; SeekEntry then re-finds the decoders' place from
    // the target's chunk. Inside the loaded chunk the skipped entries have
    // to be read past anyway, so walk.
    const bool in_loaded_chunk = include_freq_norm_ && actual_is_postings_ && curr_chunk_ != kNoChunk &&
                                 target / chunk_size_ == curr_chunk_;
    if (in_loaded_chunk) {
      while (it.has_value && it.current_value < target) {
        NIMBO_RETURN_IF_ERROR(SkipEntry());
        roaring_advance_uint32_iterator(&it);
      }
    } else {
      roaring_move_uint32_iterator_equalorlarger(&it, static_cast<uint32_t>(target));
    }
    if (!it.has_value) return std::nullopt;
  }
  const uint64_t n = it.current_value;
  if (include_freq_norm_) {
    // SeekEntry leaves the decoders at n's entry, and ReadEntry then consumes it.
    NIMBO_RETURN_IF_ERROR(SeekEntry(n));
    NIMBO_RETURN_IF_ERROR(ReadEntry(n));
    // `all_` stood on n; its entry is read now.
    if (!actual_is_postings_) roaring_advance_uint32_iterator(&all_);
  }
  // The iterator is advanced after the read, so the next call starts from the following document.
  roaring_advance_uint32_iterator(&it);
  return n;
}

// Both streams are indexed by the same chunk number, so one number selects the matching frequency
// and location bytes.
Status PostingsIterator::LoadChunk(uint64_t chunk) {
  auto f = freq_decoder_.Chunk(chunk);
  if (!f) return Fail(Explain("error loading chunk", f.error()));
  freq_ = ByteReader(*f);
  if (include_locs_) {
    auto l = loc_decoder_.Chunk(chunk);
    if (!l) return Fail(Explain("error loading chunk", l.error()));
    loc_ = ByteReader(*l);
  }
  curr_chunk_ = chunk;
  return {};
}

Status PostingsIterator::SeekEntry(uint64_t n) {
  // For example, with chunk_size_ 1024 and n 2050, the chunk is 2, starting at 2048, and the
  // entries of any postings at 2048 and 2049 are skipped.
  const uint64_t chunk = n / chunk_size_;
  // `all_` follows the decoders: when it stands in the loaded chunk, its
  // current document is the one whose entry comes next.
  const bool all_in_chunk = curr_chunk_ == chunk && all_.has_value && all_.current_value <= n;
  if (!all_in_chunk) {
    NIMBO_RETURN_IF_ERROR(LoadChunk(chunk));
    const uint64_t chunk_start = chunk * chunk_size_;
    // The range cardinality counts postings in [chunk_start, n), which is the number of entries
    // before n in this chunk. It counts from the full postings bitmap, because every posting has
    // an entry, excluded or not.
    const uint64_t before = n == chunk_start ? 0 : roaring_bitmap_range_cardinality(&postings_->roaring, chunk_start, n);
    for (uint64_t i = 0; i < before; ++i) NIMBO_RETURN_IF_ERROR(SkipEntry());
    if (!actual_is_postings_) {
      // A replaced document set may lead the iterator back before where
      // `all_` stands; restart it rather than rely on moving backwards.
      if (!all_.has_value || all_.current_value > n) roaring_init_iterator(&postings_->roaring, &all_);
      roaring_move_uint32_iterator_equalorlarger(&all_, static_cast<uint32_t>(n));
    }
    return {};
  }
  // Same chunk and `all_` not past n: only the entries between `all_` and n are skipped.
  while (all_.has_value && all_.current_value < n) {
    NIMBO_RETURN_IF_ERROR(SkipEntry());
    roaring_advance_uint32_iterator(&all_);
  }
  return {};
}

Status PostingsIterator::SkipEntry() {
  auto head = freq_.Uvarint();
  if (!head) return Fail(Explain("error optimized currChunkNext", Explain("error reading freqHasLocs", head.error())));
  // A head of 0 or 1 means freq 0, which carries no norm.
  if (*head > 1) {
    auto norm = freq_.Uvarint();
    if (!norm) return Fail(Explain("error optimized currChunkNext", norm.error()));
  }
  // Location bytes are skipped by their length prefix without being decoded. When locations were
  // not requested, their stream is not loaded and nothing is read from it.
  if (include_locs_ && (*head & 1) != 0) {
    auto num_bytes = loc_.Uvarint();
    if (!num_bytes) return Fail(Explain("error reading location numLocsBytes", num_bytes.error()));
    if (auto s = loc_.Skip(*num_bytes); !s) return Fail(Explain("error reading location numLocsBytes", s.error()));
  }
  return {};
}

Status PostingsIterator::ReadEntry(uint64_t n) {
  const size_t freq_start = freq_.pos();
  auto entry = ReadFreqNormEntry(&freq_);
  if (!entry) return Fail(std::move(entry).error());
  frequency_ = entry->freq;
  norm_bits_ = entry->normBits;
  has_locs_ = entry->hasLocations;
  raw_.number = n;
  raw_.frequency = entry->freq;
  raw_.normBits = entry->normBits;
  // freqBytes spans exactly the bytes this entry took in the chunk, so the entry can be copied as
  // it stands without re-encoding.
  raw_.freqBytes = freq_.bytes().subspan(freq_start, freq_.pos() - freq_start);
  // This is cleared so that an entry without locations carries no bytes from the previous one.
  raw_.locBytes = {};
  if (include_locs_ && has_locs_) {
    const size_t loc_start = loc_.pos();
    NIMBO_RETURN_IF_ERROR(ReadLocationEntry(&loc_, &loc_values_, &array_positions_));
    raw_.locBytes = loc_.bytes().subspan(loc_start, loc_.pos() - loc_start);
  }
  return {};
}

Result<const PostingsIterator::RawPosting*> PostingsIterator::NextRaw() {
  NIMBO_CHECK(include_freq_norm_ && include_locs_);
  // Target 0 never skips, so each remaining document is returned in turn.
  auto n = NextDocNum(0);
  if (!n) return Fail(std::move(n).error());
  if (!*n) return nullptr;
  if (one_hit_) {
    // A 1-hit value has no entry bytes of its own: make up the entry it
    // stands for (frequency 1, no locations).
    size_t len = EncodeUvarint(2, one_hit_bytes_);
    len += EncodeUvarint(list_->norm_bits_1hit_, one_hit_bytes_ + len);
    raw_ = {**n, 1, list_->norm_bits_1hit_, std::span<const uint8_t>(one_hit_bytes_, len), {}};
  }
  return &raw_;
}

uint64_t PostingsIterator::Size() const {
  // This estimates the memory held: the object itself plus the capacity of its reusable buffers.
  return sizeof(PostingsIterator) + next_.Size() + locs_.capacity() * sizeof(segment::Location) +
         array_positions_.capacity() * sizeof(uint64_t) + loc_values_.capacity() * sizeof(LocationValue);
}

const Roaring& PostingsIterator::ActualBitmap() const {
  // This is returned when the list has no bitmap, as for empty and one-hit lists.
  static const Roaring kEmpty;
  if (!actual_is_postings_) return actual_bm_;
  return postings_ != nullptr ? *postings_ : kEmpty;
}

std::optional<uint64_t> PostingsIterator::DocNum1Hit() const {
  // Only a one-hit document not yet taken by NextDocNum is reported.
  if (one_hit_ && !one_hit_consumed_) return list_->doc_num_1hit_;
  return std::nullopt;
}

void PostingsIterator::ReplaceActual(Roaring actual) {
  // Lists without a bitmap ignore the replacement.
  if (postings_ == nullptr) return;
  actual_bm_ = std::move(actual);
  actual_is_postings_ = false;
  // `all_` is left where it stands; SeekEntry restarts it if the new set leads back before it.
  roaring_init_iterator(&actual_bm_.roaring, &actual_);
}

}  // namespace nimbo::plinth::v15
