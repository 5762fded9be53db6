/*
 * Keeps one document's settled state and the operations sent on it since, each with its send time
 * and, once answered, its answer time, and judges an observed state against them. Sent appends an
 * operation and returns its index, which Acknowledged uses to stamp the answer time. Allows and
 * Describe only read the list. Settle sets a new base state and empties the list, so handles given
 * out before it must not be passed to Acknowledged afterwards.
 */
#include "doc_history.h"

#include <fmt/core.h>

#include <algorithm>

namespace nimbo::e2e {
namespace {

// Formats a state as "gen N" or "absent" for Describe.
std::string stateText(const DocState& state) { return state ? "gen " + std::to_string(*state) : std::string("absent"); }

}  // namespace

size_t DocHistory::Sent(DocState effect, Clock::time_point sent) {
  ops_.push_back({effect, sent, std::nullopt});
  // The handle is the operation's index in ops_ and stays valid only until the next Settle.
  return ops_.size() - 1;
}

void DocHistory::Acknowledged(size_t op, Clock::time_point at) { ops_.at(op).acknowledged = at; }

bool DocHistory::certainlyFollowed(const Op& op) const {
  // An operation without an answer is never certainly followed, since nothing orders its effect
  // before any other.
  if (!op.acknowledged) return false;
  return std::any_of(ops_.begin(), ops_.end(),
                     [&](const Op& later) { return later.acknowledged && *op.acknowledged < later.sent; });
}

bool DocHistory::Allows(DocState observed) const {
  const bool anyAcknowledged = std::any_of(ops_.begin(), ops_.end(), [](const Op& op) { return op.acknowledged; });
  // The settled state counts only while nothing is acknowledged. Once any operation is
  // acknowledged, the document must hold some operation's effect. Example: settled 7, an
  // unanswered delete, then a put of 3 acknowledged: 7 is refused, while absent and 3 are allowed.
  if (!anyAcknowledged && observed == settled_) return true;
  return std::any_of(ops_.begin(), ops_.end(),
                     [&](const Op& op) { return op.effect == observed && !certainlyFollowed(op); });
}

void DocHistory::Settle(DocState observed) {
  settled_ = observed;
  ops_.clear();
}

std::string DocHistory::Describe() const {
  std::string out = "settled " + stateText(settled_);
  if (ops_.empty()) return out;
  // Times print relative to the first operation's send, so an operation sent 20 ms after it shows
  // as 20.0ms.
  const Clock::time_point start = ops_.front().sent;
  const auto ms = [&](Clock::time_point t) {
    return fmt::format("{:.1f}ms", std::chrono::duration<double, std::milli>(t - start).count());
  };
  for (const auto& op : ops_) {
    out += "; " + (op.effect ? "put " + stateText(op.effect) : std::string("delete")) + " sent " + ms(op.sent);
    out += op.acknowledged ? " acked " + ms(*op.acknowledged) : " in flight";
  }
  return out;
}

}  // namespace nimbo::e2e
