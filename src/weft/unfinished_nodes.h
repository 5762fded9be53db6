#pragma once
// The path of the last inserted key whose states are not compiled yet: one
// entry for the root and one per key byte. Each entry may hold a pending
// transition to the entry below it, whose target address is known only once
// that child is compiled.

#include <cstdint>
#include <string_view>
#include <vector>

#include "weft/builder_node.h"

namespace nimbo::weft {

struct BuilderNodeUnfinished {
  BuilderNode* node = nullptr;
  uint64_t last_out = 0;
  uint8_t last_in = 0;
  bool has_last_t = false;

  // Turns the pending transition into a real one to `addr`.
  void LastCompiled(uint64_t addr) {
    if (!has_last_t) return;
    node->trans.push_back(Transition{last_out, addr, last_in});
    has_last_t = false;
    last_out = 0;
  }
};

class UnfinishedNodes {
 public:
  // Nodes come from `pool`, which must outlive this stack.
  explicit UnfinishedNodes(BuilderNodePool* pool);

  size_t size() const { return stack_.size(); }
  BuilderNode* root() const { return stack_[0].node; }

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

  // Pops the deepest entry, which has no pending transition.
  BuilderNode* PopEmpty();
  // Pops the deepest entry after pointing its pending transition at `addr`.
  BuilderNode* PopFreeze(uint64_t addr);
  // Points the top entry's pending transition (if any) at `addr`.
  void TopLastFreeze(uint64_t addr) { stack_.back().LastCompiled(addr); }

 private:
  void Push(BuilderNode* node);

  BuilderNodePool* pool_;
  std::vector<BuilderNodeUnfinished> stack_;
};

}  // namespace nimbo::weft
