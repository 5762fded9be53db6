#pragma once
// An open version-15 segment over the bytes of its sections (everything
// but the footer): the reading both kinds share. The bytes belong to the
// subclass: a buffer built in memory (memory_segment.h) or a mapped file
// (file_segment.h), kept for the segment's lifetime.
//
// Reads are safe from many threads at once: the only state a read changes
// is the cache of opened dictionaries, under `m_`. Dictionaries, lists,
// iterators and visit states handed out borrow the segment's bytes.

#include <roaring/roaring.hh>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "plinth/v15/field_doc_value_reader.h"
#include "plinth/v15/footer.h"
#include "segment/segment.h"
#include "util/error.h"
#include "util/string_hash.h"
#include "weft/fst.h"

namespace nimbo::plinth::v15 {

class SegmentBase : public segment::Segment, public segment::DocValueVisitable {
 public:
  ~SegmentBase() override;

  // segment::Segment.
  uint64_t Count() const override { return layout_.numDocs; }
  Result<std::unique_ptr<segment::TermDictionary>> Dictionary(std::string_view field) override;
  Result<std::optional<std::string_view>> DocID(uint64_t number) const override;
  Result<Roaring> DocNumbers(std::span<const std::string> ids) override;
  const std::vector<std::string>& Fields() const override { return fields_inv_; }
  uint64_t Size() const override { return size_; }
  Status VisitStoredFields(uint64_t number, const segment::StoredFieldValueVisitor& visitor) const override;

  // segment::DocValueVisitable.
  Result<std::unique_ptr<segment::DocVisitState>> VisitDocValues(uint64_t number, std::span<const std::string> fields,
                                                                 const analysed::DocValueVisitor& visitor,
                                                                 std::unique_ptr<segment::DocVisitState> state) override;
  Result<std::vector<std::string>> VisitableDocValueFields() const override { return dv_names_; }

  // For this format's readers and merger.
  std::span<const uint8_t> mem() const { return mem_; }
  const SegmentLayout& layout() const { return layout_; }
  // Field number + 1 of `name`, 0 when the segment has no such field.
  uint64_t FieldNumberPlusOne(std::string_view name) const;
  const std::string& FieldName(uint64_t number) const { return fields_inv_[number]; }
  uint64_t DictLocation(uint64_t field) const { return dict_locs_[field]; }
  // The doc-value reader of a field, null when it has no doc values. A
  // template: callers read through their own copy.
  const FieldDocValueReader* DocValues(uint64_t field) const {
    return field < dv_readers_.size() && dv_readers_[field] ? &*dv_readers_[field] : nullptr;
  }
  // The field's dictionary FST, opened on first use; null when the field
  // has no dictionary. Lives as long as the segment.
  Result<const weft::FST*> FieldFst(uint64_t field);

 protected:
  // `mem` stays valid, and unchanged, for the segment's lifetime.
  SegmentBase(std::span<const uint8_t> mem, const SegmentLayout& layout, std::vector<std::string> fields_inv,
              std::vector<uint64_t> dict_locs);
  Status LoadDocValueReaders();
  void ComputeSize();
  // Releases the opened dictionaries; done before the bytes go away.
  void DropFieldFsts();

  uint64_t size_ = 0;

 private:
  struct VisitContext;
  std::unique_ptr<VisitContext> TakeVisitContext() const;
  void ReturnVisitContext(std::unique_ptr<VisitContext> ctx) const;

  std::span<const uint8_t> mem_;
  SegmentLayout layout_;
  std::vector<std::string> fields_inv_;
  std::unordered_map<std::string, uint64_t, StringHash, std::equal_to<>> fields_map_;
  std::vector<uint64_t> dict_locs_;
  std::vector<std::optional<FieldDocValueReader>> dv_readers_;
  std::vector<std::string> dv_names_;

  std::mutex m_;
  std::vector<std::unique_ptr<weft::FST>> field_fsts_;  // by field number

  mutable std::mutex contexts_m_;
  mutable std::vector<std::unique_ptr<VisitContext>> contexts_;
};

}  // namespace nimbo::plinth::v15
