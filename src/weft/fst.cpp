/*
 * Loads an FST from borrowed bytes: version and type come from the header, and key count and root
 * address from the footer, while everything before the footer is kept as the states area. Each
 * lookup decodes one State at a time from that area, starting at the root and following transition
 * targets, and Get reuses one decoded state through a Reader. Moving an FST closes the destination
 * first and leaves the source with no bytes and no closer, so only one object calls the closer.
 */
#include "weft/fst.h"

#include <fmt/core.h>

#include "weft/format.h"
#include "weft/fst_iterator.h"
#include "weft/weft_errors.h"

namespace nimbo::weft {

Result<FST> FST::Load(std::span<const uint8_t> data, std::function<void()> closer) {
  if (data.size() < kHeaderSize) return Fail("invalid header < 16 bytes");
  FST fst;
  fst.ver_ = ReadPacked(data.data(), 8);
  fst.typ_ = ReadPacked(data.data() + 8, 8);
  if (fst.ver_ != kVersionV1) return Fail(fmt::format("no decoder for version {} registered", fst.ver_));
  // The version is checked before the footer size, so a short file of another version reports its
  // version.
  if (data.size() < kHeaderSize + kFooterSizeV1) return Fail("invalid footer < 16 bytes");
  const uint8_t* footer = data.data() + data.size() - kFooterSizeV1;
  fst.len_ = ReadPacked(footer, 8);
  fst.root_ = ReadPacked(footer + 8, 8);
  // The header stays in the span because state addresses are offsets from the start of the file,
  // so they index this span directly.
  fst.states_ = data.first(data.size() - kFooterSizeV1);
  fst.closer_ = std::move(closer);
  return fst;
}

FST& FST::operator=(FST&& o) noexcept {
  if (this != &o) {
    Close();
    states_ = std::exchange(o.states_, {});
    ver_ = o.ver_;
    typ_ = o.typ_;
    len_ = std::exchange(o.len_, 0);
    root_ = std::exchange(o.root_, kNoneAddr);
    closer_ = std::exchange(o.closer_, nullptr);
  }
  return *this;
}

void FST::Close() {
  if (closer_) {
    // The closer is taken out before it is called, so it runs at most once even if calling it
    // leads back into Close.
    auto c = std::move(closer_);
    closer_ = nullptr;
    c();
  }
  states_ = {};
  root_ = kNoneAddr;
  len_ = 0;
}

Result<std::optional<uint64_t>> FST::Get(std::string_view key) const { return GetReader().Get(key); }

Result<bool> FST::Contains(std::string_view key) const {
  NIMBO_ASSIGN_OR_RETURN(auto v, Get(key));
  return v.has_value();
}

Reader FST::GetReader() const { return Reader(*this); }

// Sums the outputs along the key's path and adds the final output of the state it ends on: outputs
// 3 and 4 with final output 1 give 8. A missing byte, or an end state that is not final, means the
// key is absent.
Result<std::optional<uint64_t>> Reader::Get(std::string_view key) {
  const auto states = states_;
  NIMBO_RETURN_IF_ERROR(state_.Decode(states, root_));
  uint64_t total = 0;
  for (char c : key) {
    int i = state_.Find(static_cast<uint8_t>(c));
    if (i < 0) return std::nullopt;
    total += state_.Output(i);
    NIMBO_RETURN_IF_ERROR(state_.Decode(states, state_.Target(i)));
  }
  if (!state_.final()) return std::nullopt;
  return total + state_.final_output();
}

Result<std::string> FST::GetMinKey() const {
  std::string key;
  State s;
  NIMBO_RETURN_IF_ERROR(s.Decode(states_, root_));
  while (!s.final() && s.num_transitions() > 0) {
    key.push_back(static_cast<char>(s.Input(0)));
    NIMBO_RETURN_IF_ERROR(s.Decode(states_, s.Target(0)));
  }
  return key;
}

Result<std::string> FST::GetMaxKey() const {
  std::string key;
  State s;
  NIMBO_RETURN_IF_ERROR(s.Decode(states_, root_));
  while (s.num_transitions() > 0) {
    unsigned last = s.num_transitions() - 1;
    key.push_back(static_cast<char>(s.Input(last)));
    NIMBO_RETURN_IF_ERROR(s.Decode(states_, s.Target(last)));
  }
  return key;
}

FSTIterator FST::Iterator(std::string_view start, std::string_view end) const {
  FSTIterator it;
  it.Reset(*this, start, end, nullptr);
  return it;
}

FSTIterator FST::Search(const Automaton& aut, std::string_view start, std::string_view end) const {
  FSTIterator it;
  it.Reset(*this, start, end, &aut);
  return it;
}

uint64_t FST::Accept(uint64_t state, uint8_t byte) const {
  State s;
  if (!s.Decode(states_, state)) return kNoneAddr;
  int i = s.Find(byte);
  return i < 0 ? kNoneAddr : s.Target(i);
}

bool FST::IsMatch(uint64_t state) const {
  State s;
  return s.Decode(states_, state) && s.final();
}

}  // namespace nimbo::weft
