/*
 * Keeps the uncompiled states along the last inserted key on a stack: Reset returns held nodes to
 * the pool, FindCommonPrefixAndSetOutput pushes surplus output down along the shared prefix,
 * AddSuffix extends the path below the top entry, and Materialize turns a popped entry into a
 * pooled node.
 */
#include "weft/unfinished_nodes.h"

#include <algorithm>

namespace nimbo::weft {

UnfinishedNodes::UnfinishedNodes(BuilderNodePool* pool) : pool_(pool) {
  stack_.reserve(64);
  Reset();
}

void UnfinishedNodes::Reset() {
  for (BuilderNodeUnfinished& u : stack_) pool_->Put(u.node);
  stack_.clear();
  // The root entry stays, so the stack is never empty after Reset.
  stack_.push_back(BuilderNodeUnfinished{});
}

size_t UnfinishedNodes::FindCommonPrefixAndSetOutput(std::string_view key, uint64_t* out) {
  size_t i = 0;
  for (; i < key.size() && i < stack_.size(); ++i) {
    BuilderNodeUnfinished& s = stack_[i];
    if (!s.has_last_t || s.last_in != static_cast<uint8_t>(key[i])) break;
    // Example: pending output 10 and value 4 leave 4 on this transition and push 6 down to the
    // child; *out becomes 0.
    uint64_t common = std::min(s.last_out, *out);
    uint64_t pushed_down = s.last_out - common;
    s.last_out = common;
    if (pushed_down != 0) {
      // Every output leaving the child grows by what its incoming
      // transition gave up.
      BuilderNodeUnfinished& child = stack_[i + 1];
      if (child.final) child.final_output += pushed_down;
      if (child.node != nullptr) child.node->AddOutputPrefix(pushed_down);
      if (child.has_last_t) child.last_out += pushed_down;
    }
    *out -= common;
  }
  return i;
}

void UnfinishedNodes::AddSuffix(std::string_view suffix, uint64_t out) {
  BuilderNodeUnfinished& top = stack_.back();
  top.has_last_t = true;
  top.last_in = static_cast<uint8_t>(suffix[0]);
  top.last_out = out;
  for (size_t i = 1; i < suffix.size(); ++i) {
    stack_.push_back(BuilderNodeUnfinished{.last_in = static_cast<uint8_t>(suffix[i]), .has_last_t = true});
  }
  // One more entry, past the last byte, is the key's final state.
  stack_.push_back(BuilderNodeUnfinished{.final = true});
}

BuilderNode* Materialize(const BuilderNodeUnfinished& u, uint64_t addr, BuilderNodePool* pool) {
  BuilderNode* node = u.node != nullptr ? u.node : pool->Get();
  if (u.has_last_t) node->trans.push_back(u.Last(addr));
  node->final = u.final;
  node->final_output = u.final_output;
  return node;
}

}  // namespace nimbo::weft
