#pragma once
// What one document may hold after the server died, given the operations
// clients sent on it and which of them the server acknowledged.
//
// An acknowledged operation is durable; an operation without an answer may
// or may not have happened. An operation A certainly came before B when A's
// answer arrived before B was sent; apart from that, the server may have
// applied concurrent operations on one document in either order. The
// document therefore holds the effect of an operation that no acknowledged
// operation certainly followed, or, when nothing was acknowledged, the state
// it had settled in before.
//
// Not safe for concurrent use.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nimbo::e2e {

using Clock = std::chrono::steady_clock;

// A document's state: absent, or the generation of the body it holds (each
// body ever sent carries its own generation).
using DocState = std::optional<uint64_t>;

class DocHistory {
 public:
  // Records an operation that leaves the document in `effect`, sent at
  // `sent`; returns its handle for Acknowledged.
  size_t Sent(DocState effect, Clock::time_point sent);
  // The server answered the operation with success; `at` is when the
  // answer had been read.
  void Acknowledged(size_t op, Clock::time_point at);

  bool Allows(DocState observed) const;
  // Takes `observed` as the state known to be durable and forgets the
  // operations that led to it.
  void Settle(DocState observed);

  // The settled state and every operation, for failure messages.
  std::string Describe() const;

 private:
  struct Op {
    DocState effect;
    Clock::time_point sent;
    std::optional<Clock::time_point> acknowledged;
  };
  // Some acknowledged operation was sent after `op`'s answer arrived.
  bool certainlyFollowed(const Op& op) const;

  DocState settled_;
  std::vector<Op> ops_;
};

}  // namespace nimbo::e2e
