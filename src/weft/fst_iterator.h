#pragma once
// Walks the keys of an FST in ascending order within [start, end), limited
// to those an automaton matches, by the iteration protocol of
// util/iterator.h.
//
// Borrows the FST's bytes and the automaton: both must outlive the
// iterator. Not safe for concurrent use. Moving it never allocates per key:
// the path stack and key buffer are reused. Corrupt bytes end the walk with
// an error in status(), and so does passing, from one seek on, more keys
// than the FST's footer counts: ascending, a sound walk meets each key
// once, while shared states can spell far more keys than their bytes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"
#include "util/iterator.h"
#include "weft/automaton.h"
#include "weft/state.h"

namespace nimbo::weft {

class FST;

class FSTIterator : public IteratorState {
 public:
  FSTIterator() = default;

  // Starts over on `fst` with a new range and automaton (none: every key);
  // an empty `end` means no upper bound.
  void Reset(const FST& fst, std::string_view start, std::string_view end, const Automaton* aut);

  // Moves to the range's first key.
  void SeekToFirst();
  // Moves to the first key not below `key`, clamped into the range. `key`
  // may be a view of key().
  void Seek(std::string_view key);
  // REQUIRES: Valid().
  void Next();

  // REQUIRES: Valid(). The key is the iterator's own buffer.
  std::string_view key() const { return key_; }
  uint64_t value() const { return Top().value + Top().state.final_output(); }

 private:
  // One level of the current path: the state entered, and how it was
  // entered from the level above.
  struct Frame {
    State state;
    uint64_t aut_state = 0;
    uint64_t value = 0;  // sum of the outputs on the path down to here
    int trans_index = -1;
  };

  // The walk's steps answer whether the iterator stands on a key; false
  // also after an error, which they record.

  // Decodes `addr` into a new top frame; corrupt dead ends are refused so
  // that every descent reaches a key.
  bool Push(uint64_t addr, uint8_t byte, int index, uint64_t out, uint64_t aut_state);
  bool Decode(State& state, uint64_t addr);
  bool SeekPath(std::string_view target);
  bool NextFrom(int from);
  // After the end or an error the iterator stands nowhere.
  void Settle(bool on_key);
  bool PastEnd() const { return has_end_ && std::string_view(key_) >= std::string_view(end_); }
  Frame& Top() { return frames_[depth_ - 1]; }
  const Frame& Top() const { return frames_[depth_ - 1]; }
  // Without an automaton every key matches: the walk skips asking.
  uint64_t Accept(uint64_t aut_state, uint8_t b) const { return match_all_ ? 0 : aut_->Accept(aut_state, b); }
  bool CanMatch(uint64_t aut_state) const { return match_all_ || aut_->CanMatch(aut_state); }
  bool IsMatch(uint64_t aut_state) const { return match_all_ || aut_->IsMatch(aut_state); }

  // Counts a key met on the walk, matched or not; false past the count.
  bool PassKey();

  std::span<const uint8_t> states_;
  uint64_t root_ = 1;
  uint64_t len_ = 0;          // the footer's key count
  uint64_t keys_passed_ = 0;  // since the last seek
  const Automaton* aut_ = nullptr;
  bool match_all_ = true;
  std::string start_;
  std::string end_;
  bool has_end_ = false;
  // frames_[0, depth_) is the path, frames_[0] the root. Frames above it
  // are kept, not destroyed, so that descending only decodes a state into
  // one.
  std::vector<Frame> frames_;
  size_t depth_ = 0;
  std::string key_;            // one byte per frame below the root
  std::string seek_key_;       // scratch copy of a Seek target
};

static_assert(SeekableIterator<FSTIterator, std::string_view>);

}  // namespace nimbo::weft
