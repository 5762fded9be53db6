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
  Push(pool_->Get());
}

void UnfinishedNodes::Push(BuilderNode* node) { stack_.push_back(BuilderNodeUnfinished{node, 0, 0, false}); }

size_t UnfinishedNodes::FindCommonPrefixAndSetOutput(std::string_view key, uint64_t* out) {
  size_t i = 0;
  for (; i < key.size() && i < stack_.size(); ++i) {
    BuilderNodeUnfinished& s = stack_[i];
    if (!s.has_last_t || s.last_in != static_cast<uint8_t>(key[i])) break;
    uint64_t common = std::min(s.last_out, *out);
    uint64_t pushed_down = s.last_out - common;
    s.last_out = common;
    if (pushed_down != 0) {
      BuilderNodeUnfinished& child = stack_[i + 1];
      child.node->AddOutputPrefix(pushed_down);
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
    Push(pool_->Get());
    BuilderNodeUnfinished& u = stack_.back();
    u.has_last_t = true;
    u.last_in = static_cast<uint8_t>(suffix[i]);
  }
  BuilderNode* leaf = pool_->Get();
  leaf->final = true;
  Push(leaf);
}

BuilderNode* UnfinishedNodes::PopEmpty() {
  BuilderNode* n = stack_.back().node;
  stack_.pop_back();
  return n;
}

BuilderNode* UnfinishedNodes::PopFreeze(uint64_t addr) {
  stack_.back().LastCompiled(addr);
  return PopEmpty();
}

}  // namespace nimbo::weft
