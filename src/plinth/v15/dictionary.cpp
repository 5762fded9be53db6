/*
 * Serves one field's terms from its FST. PostingsList looks a term up with the dictionary's own
 * reader and decodes the stored value into a ChunkedPostingsList, reusing the caller's list when
 * it can. Contains asks the FST directly. Both iterator makers build an FstDictionaryIterator, one
 * with an automaton and one without, and that iterator decodes each key's value only to report its
 * document count. A null FST makes every call answer as an empty field (no postings, false, no
 * entries) rather than fail.
 */
#include "plinth/v15/dictionary.h"

#include <fmt/core.h>

#include <utility>

#include "plinth/v15/chunked_postings_list.h"
#include "plinth/v15/reuse.h"
#include "plinth/v15/segment_base.h"

namespace nimbo::plinth::v15 {

namespace {

// Walks dictionary keys, counting each key's documents through a scratch
// list. The entry's term is a view of the key walk's own key.
class FstDictionaryIterator final : public segment::DictionaryIterator {
 public:
  // A null `fst` has no terms.
  FstDictionaryIterator(const SegmentBase* segment, const weft::FST* fst, const weft::Automaton* automaton,
                        std::string_view start, std::string_view end)
      : segment_(segment), has_terms_(fst != nullptr) {
    // Without an FST the walk is never reset and SeekToFirst returns before touching it, so the
    // iterator never becomes valid.
    if (has_terms_) itr_.Reset(*fst, start, end, automaton);
  }

  void SeekToFirst() override {
    // A failed iterator stays failed; seeking does not clear the error.
    if (Failed() || !has_terms_) return;
    itr_.SeekToFirst();
    Settle();
  }
  void Next() override {
    itr_.Next();
    Settle();
  }

 private:
  // Makes the key the walk stands on the current entry.
  void Settle() {
    // When Follow says the walk stands on no key, the entry is left as it was and validity is not
    // set here.
    if (!Follow(itr_)) return;
    // Reset with no exclusion set, so Count covers every document the key's value lists; the one
    // scratch list is reused for every key.
    tmp_.Reset(segment_, nullptr);
    // A value that fails to decode puts the iterator in error and returns before the entry is
    // marked valid.
    if (auto read = tmp_.Read(itr_.value()); !read) return SetError(std::move(read).error());
    // A view only: the term is good until the walk moves on.
    entry_.Term = itr_.key();
    entry_.Count = tmp_.Count();
    SetValid(true);
  }

  const SegmentBase* segment_;
  bool has_terms_;
  weft::FSTIterator itr_;
  ChunkedPostingsList tmp_;
};

}  // namespace

// The reader exists only for a non-null FST, and PostingsList tests the reader rather than fst_.
Dictionary::Dictionary(const SegmentBase* segment, const weft::FST* fst) : segment_(segment), fst_(fst) {
  if (fst_ != nullptr) reader_.emplace(*fst_);
}

Result<std::unique_ptr<segment::PostingsList>> Dictionary::PostingsList(std::string_view term,
                                                                        const Roaring* excluded,
                                                                        std::unique_ptr<segment::PostingsList> reuse) {
  // The list is bound to this segment and the exclusion set before any read, so an early return
  // still hands back a usable empty list.
  std::unique_ptr<v15::ChunkedPostingsList> list = ReuseOrMake<v15::ChunkedPostingsList>(std::move(reuse));
  list->Reset(segment_, excluded);
  if (!reader_) return list;
  auto value = reader_->Get(term);
  // A lookup error fails the call, while an absent term (an empty inner optional) just leaves the
  // list empty.
  if (!value) return Fail(fmt::format("weft err: {}", value.error().message()));
  if (*value) NIMBO_RETURN_IF_ERROR(list->Read(**value));
  return list;
}

Result<bool> Dictionary::Contains(std::string_view key) {
  // A field without an FST contains no key.
  if (fst_ == nullptr) return false;
  return fst_->Contains(key);
}

std::unique_ptr<segment::DictionaryIterator> Dictionary::AutomatonIterator(const weft::Automaton& automaton,
                                                                           std::string_view start,
                                                                           std::string_view end) {
  return MakeIterator(&automaton, start, end);
}

std::unique_ptr<segment::DictionaryIterator> Dictionary::RangeIterator(std::string_view start, std::string_view end) {
  return MakeIterator(nullptr, start, end);
}

std::unique_ptr<segment::DictionaryIterator> Dictionary::MakeIterator(const weft::Automaton* automaton,
                                                                      std::string_view start, std::string_view end) {
  // A null automaton gives a plain walk over [start, end).
  return std::make_unique<FstDictionaryIterator>(segment_, fst_, automaton, start, end);
}

}  // namespace nimbo::plinth::v15
