#pragma once
// A query's Levenshtein automaton over UTF-8 bytes: a dense table of 256
// successors per state and, per state, the edit distance of the input read
// so far (exact, or a lower bound once it exceeds the maximum). State 0 is
// dead. Immutable once built; safe to share.

#include <cstdint>
#include <vector>

#include "weft/automaton.h"

namespace nimbo::weft::levenshtein {

struct Distance {
  enum Kind : uint8_t { kExact, kAtleast };
  Kind kind = kAtleast;
  uint8_t value = 255;

  static Distance Exact(uint8_t d) { return {kExact, d}; }
  static Distance Atleast(uint8_t d) { return {kAtleast, d}; }
  bool operator==(const Distance&) const = default;
};

class DFA final : public Automaton {
 public:
  DFA() = default;
  DFA(std::vector<uint32_t> transitions, std::vector<Distance> distances, uint32_t init_state, uint8_t ed)
      : transitions_(std::move(transitions)), distances_(std::move(distances)), init_state_(init_state), ed_(ed) {}

  size_t num_states() const { return distances_.size(); }
  Distance distance(uint64_t s) const { return s < distances_.size() ? distances_[s] : Distance{}; }

  uint64_t Accept(uint64_t s, uint8_t b) const override {
    return s < distances_.size() ? transitions_[s * 256 + b] : 0;
  }
  bool CanMatch(uint64_t s) const override { return s >= 1 && s < distances_.size(); }
  bool IsMatch(uint64_t s) const override {
    return s < distances_.size() && distances_[s].kind == Distance::kExact && distances_[s].value <= ed_;
  }
  uint64_t Start() const override { return init_state_; }
  bool WillAlwaysMatch(uint64_t) const override { return false; }

 private:
  std::vector<uint32_t> transitions_;  // state * 256 + byte
  std::vector<Distance> distances_;
  uint32_t init_state_ = 0;
  uint8_t ed_ = 0;
};

}  // namespace nimbo::weft::levenshtein
