/*
 * Walks an FST depth-first with a stack of frames, one per state on the path to the current key. A
 * seek follows the target's bytes as far as they go. NextFrom then reaches the next matching key
 * in order by trying later transitions, descending leftmost and climbing when a level runs out.
 * Settle turns each step's answer into validity and drops the path when the iterator is off a key.
 */
#include "weft/fst_iterator.h"

#include "weft/fst.h"
#include "weft/weft_errors.h"

namespace nimbo::weft {

void FSTIterator::Reset(const FST& fst, std::string_view start, std::string_view end, const Automaton* aut) {
  states_ = fst.states();
  root_ = fst.root();
  len_ = fst.Len();
  static const AlwaysMatch kAll;
  aut_ = aut != nullptr ? aut : &kAll;
  match_all_ = aut == nullptr;
  start_.assign(start);
  end_.assign(end);
  has_end_ = !end.empty();
  ClearState();
  Settle(false);
}

bool FSTIterator::Decode(State& state, uint64_t addr) {
  if (auto s = state.Decode(states_, addr); !s) [[unlikely]] {
    SetError(std::move(s).error());
    return false;
  }
  return true;
}

bool FSTIterator::Push(uint64_t addr, uint8_t byte, int index, uint64_t out, uint64_t aut_state) {
  // The parent's sum is read before frames_ may grow, because growing could move the parent frame.
  const uint64_t value = Top().value + out;
  if (depth_ == frames_.size()) frames_.emplace_back();
  Frame& f = frames_[depth_];
  if (!Decode(f.state, addr)) return false;
  if (!f.state.final() && f.state.num_transitions() == 0) [[unlikely]] {
    SetError(ErrInvalidAddress(addr, states_.size()));
    return false;
  }
  // Every final state entered counts, matched or not, so a corrupt walk that keeps meeting keys
  // stops at the footer's count.
  if (f.state.final() && !PassKey()) [[unlikely]] return false;
  f.aut_state = aut_state;
  f.value = value;
  f.trans_index = index;
  ++depth_;
  key_.push_back(static_cast<char>(byte));
  return true;
}

bool FSTIterator::PassKey() {
  if (++keys_passed_ <= len_) return true;
  SetError(ErrTooManyKeys(len_));
  return false;
}

void FSTIterator::Settle(bool on_key) {
  SetValid(on_key);
  if (!on_key) {
    depth_ = 0;
    key_.clear();
  }
}

void FSTIterator::SeekToFirst() { Seek(start_); }

void FSTIterator::Seek(std::string_view target) {
  if (Failed()) return;
  Settle(SeekPath(target));
}

void FSTIterator::Next() {
  if (depth_ == 0) return;
  Settle(NextFrom(-1));
}

bool FSTIterator::SeekPath(std::string_view target) {
  // The target may be a view of key_ (the current key), which the walk
  // below rewrites.
  seek_key_.assign(target);
  std::string_view key = seek_key_;
  // With start "b" and end "m", a target "a" seeks "b" and a target "z" seeks "m". Because the end
  // is exclusive, seeking "m" leaves the iterator nowhere.
  if (key < std::string_view(start_)) key = start_;
  if (has_end_ && key > std::string_view(end_)) key = end_;

  key_.clear();
  depth_ = 0;
  if (frames_.empty()) frames_.emplace_back();
  if (!Decode(frames_[0].state, root_)) return false;
  keys_passed_ = 0;
  if (frames_[0].state.final() && !PassKey()) return false;
  frames_[0].aut_state = aut_->Start();
  frames_[0].value = 0;
  frames_[0].trans_index = -1;
  depth_ = 1;

  int from = -1;
  bool consumed = true;
  for (char c : key) {
    const uint8_t b = static_cast<uint8_t>(c);
    const Frame& top = Top();
    int i = top.state.Find(b);
    if (i < 0) {
      // NextFrom tries only the transitions after index `from`, which here is the one LastBelow
      // gives for the missing byte.
      from = top.state.LastBelow(b);
      consumed = false;
      break;
    }
    uint64_t next_aut = Accept(top.aut_state, b);
    if (!Push(top.state.Target(i), b, i, top.state.Output(i), next_aut)) return false;
  }
  const Frame& top = Top();
  // The end is exclusive: standing on it would yield a key outside the range.
  if (consumed && top.state.final() && IsMatch(top.aut_state)) return !PastEnd();
  // When the whole target is on the path, `from` is -1, so the target's extensions come first.
  return NextFrom(from);
}

// `entered` marks a frame just pushed whose own key has not yet been offered. With keys "a", "ab"
// and "b", Next on "ab" climbs past the used last transition of "a" to the root and then descends
// 'b'.
bool FSTIterator::NextFrom(int from) {
  bool entered = false;
  for (;;) {
    if (entered) {
      const Frame& top = Top();
      if (top.state.final() && IsMatch(top.aut_state)) return !PastEnd();
    }
    // Descend through the first transition after `from` the automaton can
    // still match through.
    const Frame& top = Top();
    const unsigned n = top.state.num_transitions();
    bool descended = false;
    for (unsigned i = static_cast<unsigned>(from + 1); i < n; ++i) {
      const uint8_t b = top.state.Input(i);
      uint64_t next_aut = Accept(top.aut_state, b);
      if (!CanMatch(next_aut)) continue;
      if (!Push(top.state.Target(i), b, static_cast<int>(i), top.state.Output(i), next_aut)) return false;
      descended = true;
      break;
    }
    if (descended) {
      from = -1;
      entered = true;
      continue;
    }
    // Nothing left here: climb until a level has transitions left to try.
    do {
      if (depth_ == 1) return false;
      from = Top().trans_index;
      --depth_;
      key_.pop_back();
    } while (depth_ > 1 && static_cast<unsigned>(from + 1) >= Top().state.num_transitions());
    entered = false;
  }
}

}  // namespace nimbo::weft
