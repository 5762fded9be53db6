#pragma once
// The path of the last inserted key whose states are not compiled yet: one
// entry for the root and one per key byte. Each entry may hold a pending
// transition to the entry below it, whose target address is known only once
// that child is compiled.
//
// Most states on the path are chains, whose only transition is the pending
// one: an entry keeps its finality and pending transition itself and takes
// a node from the pool only once it has a compiled transition to hold, so a
// chain is compiled without ever touching a node.

#include <cstdint>
#include <string_view>
#include <vector>

#include "weft/builder_node.h"

namespace nimbo::weft {

struct BuilderNodeUnfinished {
  BuilderNode* node = nullptr;  // the compiled transitions; null while there are none
  uint64_t final_output = 0;
  uint64_t last_out = 0;
  uint8_t last_in = 0;
  bool has_last_t = false;
  bool final = false;

  // Whether the state is a chain once its pending transition is compiled.
  bool IsChain() const { return node == nullptr && has_last_t && !final; }
  // The pending transition, pointing at `addr`.
  Transition Last(uint64_t addr) const { return Transition{last_out, addr, last_in}; }
  // Turns the pending transition into a compiled one to `addr`, taking a
  // node from `pool` if the entry has none.
  void LastCompiled(uint64_t addr, BuilderNodePool* pool) {
    if (!has_last_t) return;
    if (node == nullptr) node = pool->Get();
    node->trans.push_back(Last(addr));
    has_last_t = false;
    last_out = 0;
  }
};

class UnfinishedNodes {
 public:
  // Nodes come from `pool`, which must outlive this stack.
  explicit UnfinishedNodes(BuilderNodePool* pool);

  size_t size() const { return stack_.size(); }
  // Makes the root final with `out` (the empty key).
  void SetRootFinal(uint64_t out) {
    stack_[0].final = true;
    stack_[0].final_output = out;
  }

  // Empties the stack and starts a fresh, non-final root.
  void Reset();

  // Walks the prefix `key` shares with the pending transitions, pushing
  // outputs down so that each shared transition keeps the common part of
  // its output and `*out`. Returns the length of the shared prefix and
  // leaves in `*out` what is left of the value.
  size_t FindCommonPrefixAndSetOutput(std::string_view key, uint64_t* out);

  // Adds the states for `suffix` (not empty) below the top entry; the first
  // pending transition carries `out`, the last state is final.
  void AddSuffix(std::string_view suffix, uint64_t out);

  // Pops the deepest entry; its node, if any, is the caller's.
  BuilderNodeUnfinished Pop() {
    const BuilderNodeUnfinished u = stack_.back();
    stack_.pop_back();
    return u;
  }
  // Points the top entry's pending transition (if any) at `addr`.
  void TopLastFreeze(uint64_t addr) { stack_.back().LastCompiled(addr, pool_); }

 private:
  BuilderNodePool* pool_;
  std::vector<BuilderNodeUnfinished> stack_;
};

// The node of a popped entry with all it holds: its pending transition
// compiled to `addr` (when it has one), its finality and final output.
// Takes a node from `pool` if the entry has none.
BuilderNode* Materialize(const BuilderNodeUnfinished& u, uint64_t addr, BuilderNodePool* pool);

}  // namespace nimbo::weft
