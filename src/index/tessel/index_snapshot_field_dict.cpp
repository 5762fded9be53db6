/*
 * Merges one field's term dictionaries across a snapshot's segments. New opens one
 * automaton-driven iterator per segment. SeekToFirst positions the iterators, drops the finished
 * ones and arranges the rest into a heap with the smallest current term on top. Each Next then
 * takes every cursor sitting on that term and sums their counts into one entry. SeekToFirst must
 * come before Next, which reads the heap front. Once an iterator error is recorded, every method
 * returns early.
 */
#include "index/tessel/index_snapshot_field_dict.h"

#include <algorithm>

namespace nimbo::tessel {

Result<std::unique_ptr<IndexSnapshotFieldDict>> IndexSnapshotFieldDict::New(
    const IndexSnapshot& snapshot, std::string_view field, std::unique_ptr<const weft::Automaton> automaton,
    std::string_view start, std::string_view end) {
  // Static, so it outlives every iterator that walks with it.
  static const weft::AlwaysMatch kEveryTerm;
  // Opening a dictionary costs a lookup in the segment's field table and
  // its FST's header, so the segments are opened here, one after another,
  // rather than by a task each.
  std::unique_ptr<IndexSnapshotFieldDict> dict(new IndexSnapshotFieldDict(std::move(automaton)));
  // The automaton is read through dict, which now owns it for as long as the iterators exist.
  const weft::Automaton& walk = dict->automaton_ ? *dict->automaton_ : kEveryTerm;
  dict->cursors_.reserve(snapshot.Segments().size());
  for (const auto& segment : snapshot.Segments()) {
    NIMBO_ASSIGN_OR_RETURN(auto segmentDict, segment->Segment().Dictionary(field));
    auto itr = segmentDict->AutomatonIterator(walk, start, end);
    dict->cursors_.push_back({std::move(segmentDict), std::move(itr)});
  }
  return dict;
}

bool IndexSnapshotFieldDict::after(const segmentDictCursor& a, const segmentDictCursor& b) {
  // Inverted on purpose: std heaps put the largest element on top, so this order brings the
  // smallest term to the front.
  return a.itr->entry().Term > b.itr->entry().Term;
}

void IndexSnapshotFieldDict::SeekToFirst() {
  if (Failed()) return;
  // Exhausted or failed iterators leave the merge; only the first error is kept.
  std::erase_if(cursors_, [&](segmentDictCursor& cursor) {
    cursor.itr->SeekToFirst();
    if (!cursor.itr->status() && !Failed()) SetError(cursor.itr->status().error());
    return !cursor.itr->Valid();
  });
  if (Failed()) return;
  std::make_heap(cursors_.begin(), cursors_.end(), after);
  Next();
}

void IndexSnapshotFieldDict::Next() {
  if (Failed()) return;
  if (cursors_.empty()) return SetValid(false);
  const analysed::DictEntry& top = cursors_.front().itr->entry();
  term_.assign(top.Term);
  uint64_t count = top.Count;
  // On an iterator error the merge stops with the error recorded and no entry set.
  if (!advanceTop()) return;
  // Example: two segments holding "cat" with counts 2 and 3 yield one entry "cat" with count 5.
  while (!cursors_.empty() && cursors_.front().itr->entry().Term == term_) {
    count += cursors_.front().itr->entry().Count;
    if (!advanceTop()) return;
  }
  entry_.Term = term_;
  entry_.Count = count;
  SetValid(true);
}

bool IndexSnapshotFieldDict::advanceTop() {
  // pop_heap moves the smallest cursor to the back, where it is advanced and then pushed back or
  // removed.
  std::pop_heap(cursors_.begin(), cursors_.end(), after);
  segment::DictionaryIterator& itr = *cursors_.back().itr;
  itr.Next();
  if (itr.Valid()) {
    std::push_heap(cursors_.begin(), cursors_.end(), after);
    return true;
  }
  // After this error, Failed() stops every later call, so the heap is not touched again.
  if (!itr.status()) {
    SetError(itr.status().error());
    return false;
  }
  // The iterator ended cleanly, so its cursor leaves the merge.
  cursors_.pop_back();
  return true;
}

}  // namespace nimbo::tessel
