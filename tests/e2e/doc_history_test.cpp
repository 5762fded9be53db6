// The crash test's judge of what a document may hold: a judge that allows
// too much would let lost writes pass, one that allows too little would
// fail sound servers.

#include "doc_history.h"

#include <gtest/gtest.h>

#include <vector>

namespace nimbo::e2e {
namespace {

// One operation of a case, with times in milliseconds from a shared origin.
struct Op {
  DocState effect;
  int sentMs;
  int ackedMs;  // -1: no answer came
};

// A scenario gives the state settled before any operation, then the states Allows must accept and
// the states it must refuse.
struct Case {
  const char* name;
  DocState settled;
  std::vector<Op> ops;
  std::vector<DocState> allowed;
  std::vector<DocState> refused;
};

TEST(DocHistoryTest, AllowsExactlyTheStatesTheOperationsCanLeave) {
  const DocState absent;
  // In the last case, the put acknowledged at 8 ms rules out the settled 7. The unanswered delete
  // can never be certainly followed, so absent stays allowed next to 3.
  const Case cases[] = {
      {"nothing sent keeps the settled state", 5, {}, {5}, {absent, 6}},
      {"an acknowledged put replaces the settled state", absent, {{1, 0, 10}}, {1}, {absent}},
      {"a put sent after another's answer wins", absent, {{1, 0, 10}, {2, 20, 30}}, {2}, {1, absent}},
      {"an acknowledged delete after a put", absent, {{1, 0, 10}, {absent, 20, 30}}, {absent}, {1}},
      {"overlapping operations may land in either order", absent, {{1, 0, 30}, {absent, 10, 20}}, {1, absent}, {}},
      {"an operation without answer may or may not have happened", absent, {{1, 0, 10}, {2, 20, -1}}, {1, 2}, {absent}},
      {"an unanswered delete may leave the settled body", 7, {{absent, 0, -1}}, {7, absent}, {8}},
      {"an unanswered put sent before an acknowledged one may still land last",
       absent,
       {{1, 0, -1}, {2, 10, 20}},
       {1, 2},
       {absent}},
      {"a later acknowledged put hides the settled state", 7, {{absent, 0, -1}, {3, 5, 8}}, {absent, 3}, {7}},
  };
  // A default time point serves as the origin, because only the order of times matters to
  // DocHistory.
  const Clock::time_point start{};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DocHistory history;
    // Settle gives each fresh history its starting state before any operation is recorded.
    history.Settle(c.settled);
    for (const auto& op : c.ops) {
      const size_t handle = history.Sent(op.effect, start + std::chrono::milliseconds(op.sentMs));
      // An ackedMs of -1 leaves the operation unacknowledged.
      if (op.ackedMs >= 0) history.Acknowledged(handle, start + std::chrono::milliseconds(op.ackedMs));
    }
    // Describe goes into the failure message so that a failing case shows its whole history.
    for (const auto& state : c.allowed) EXPECT_TRUE(history.Allows(state)) << history.Describe();
    for (const auto& state : c.refused) EXPECT_FALSE(history.Allows(state)) << history.Describe();
  }
}

}  // namespace
}  // namespace nimbo::e2e
