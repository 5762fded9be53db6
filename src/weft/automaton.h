#pragma once
// A deterministic byte automaton that guides an FST walk: the iterator feeds
// it every byte of a candidate key and descends only while it can still
// match. Implementations are immutable after construction and safe to share
// between threads; states are plain numbers owned by the caller's walk.

#include <cstdint>

namespace nimbo::weft {

class Automaton {
 public:
  virtual ~Automaton() = default;

  virtual uint64_t Accept(uint64_t state, uint8_t byte) const = 0;
  // False once no continuation of the input can reach a match.
  virtual bool CanMatch(uint64_t state) const = 0;
  virtual bool IsMatch(uint64_t state) const = 0;
  virtual uint64_t Start() const = 0;
  // True when every continuation matches.
  virtual bool WillAlwaysMatch(uint64_t state) const = 0;
};

// Accepts every key: one state, 0.
class AlwaysMatch final : public Automaton {
 public:
  uint64_t Accept(uint64_t, uint8_t) const override { return 0; }
  bool CanMatch(uint64_t) const override { return true; }
  bool IsMatch(uint64_t) const override { return true; }
  uint64_t Start() const override { return 0; }
  bool WillAlwaysMatch(uint64_t) const override { return true; }
};

}  // namespace nimbo::weft
