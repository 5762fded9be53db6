#include "plinth/v15/dictionary.h"

#include <fmt/core.h>

#include <utility>

#include "plinth/v15/postings_list.h"
#include "plinth/v15/segment_base.h"

namespace nimbo::plinth::v15 {

namespace {

// Walks dictionary keys, counting each key's documents through a scratch
// list. An error of the key walk is answered by the Next after the entry
// already read.
class DictionaryIterator final : public segment::DictionaryIterator {
 public:
  // A null `fst` has no terms.
  DictionaryIterator(const SegmentBase* sb, const weft::FST* fst, const weft::Automaton* automaton,
                     std::string_view start, std::string_view end)
      : sb_(sb) {
    if (fst == nullptr) return;
    itr_.Reset(*fst, start, end, automaton);
    itr_.SeekToFirst();
  }

  Result<const analysed::DictEntry*> Next() override {
    if (!itr_.Valid()) {
      if (!itr_.status()) return Fail(itr_.status().error());
      return nullptr;
    }
    entry_.Term.assign(itr_.key());
    tmp_.Reset(sb_, nullptr);
    NIMBO_RETURN_IF_ERROR(tmp_.Read(itr_.value()));
    entry_.Count = tmp_.Count();
    itr_.Next();
    return &entry_;
  }

 private:
  const SegmentBase* sb_;
  weft::FSTIterator itr_;
  PostingsList tmp_;
  analysed::DictEntry entry_;
};

}  // namespace

Dictionary::Dictionary(const SegmentBase* sb, const weft::FST* fst) : sb_(sb), fst_(fst) {
  if (fst_ != nullptr) reader_.emplace(*fst_);
}

Result<std::unique_ptr<segment::PostingsList>> Dictionary::PostingsList(std::string_view term,
                                                                        const Roaring* excluded,
                                                                        std::unique_ptr<segment::PostingsList> reuse) {
  std::unique_ptr<v15::PostingsList> list;
  if (auto* mine = dynamic_cast<v15::PostingsList*>(reuse.get()); mine != nullptr) {
    (void)reuse.release();
    list.reset(mine);
  } else {
    list = std::make_unique<v15::PostingsList>();
  }
  list->Reset(sb_, excluded);
  if (!reader_) return list;
  auto value = reader_->Get(term);
  if (!value) return Fail(fmt::format("weft err: {}", value.error().message()));
  if (*value) NIMBO_RETURN_IF_ERROR(list->Read(**value));
  return list;
}

Result<bool> Dictionary::Contains(std::string_view key) {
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
  return std::make_unique<DictionaryIterator>(sb_, fst_, automaton, start, end);
}

}  // namespace nimbo::plinth::v15
