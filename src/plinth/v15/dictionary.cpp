#include "plinth/v15/dictionary.h"

#include <fmt/core.h>

#include <utility>

#include "plinth/v15/postings_list.h"
#include "plinth/v15/segment_base.h"
#include "weft/errors.h"

namespace nimbo::plinth::v15 {

namespace {

// Walks dictionary keys, counting each key's documents through a scratch
// list. Holds an iterator error for the following Next, so that the entry
// already read is still answered.
class DictionaryIterator final : public segment::DictionaryIterator {
 public:
  DictionaryIterator(const SegmentBase* sb, Result<weft::FSTIterator> itr) : sb_(sb) {
    if (itr) {
      itr_ = std::move(*itr);
      valid_ = true;
    } else if (!weft::IsIteratorDone(itr.error())) {
      err_ = std::move(itr).error();
    }
  }

  Result<const index::DictEntry*> Next() override {
    if (err_) return Fail(*err_);
    if (!valid_) return nullptr;
    auto [key, value] = itr_.Current();
    entry_.Term.assign(key);
    tmp_.Reset(sb_, nullptr);
    NIMBO_RETURN_IF_ERROR(tmp_.Read(value));
    entry_.Count = tmp_.Count();
    if (auto s = itr_.Next(); !s) {
      valid_ = false;
      if (!weft::IsIteratorDone(s.error())) err_ = std::move(s).error();
    }
    return &entry_;
  }

 private:
  const SegmentBase* sb_;
  weft::FSTIterator itr_;
  bool valid_ = false;
  std::optional<Error> err_;
  PostingsList tmp_;
  index::DictEntry entry_;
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
  if (fst_ == nullptr) return std::make_unique<DictionaryIterator>(sb_, Fail(weft::ErrIteratorDone()));
  weft::FSTIterator itr;
  auto status = itr.Reset(*fst_, start, end, automaton);
  if (!status) return std::make_unique<DictionaryIterator>(sb_, Fail(std::move(status).error()));
  return std::make_unique<DictionaryIterator>(sb_, std::move(itr));
}

}  // namespace nimbo::plinth::v15
