#pragma once
// A state of the FST while it is being built, and the free list that
// recycles them so that a long build allocates only while its deepest key
// and the registry are first filled.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace nimbo::weft {

struct Transition {
  uint64_t out = 0;
  uint64_t addr = 0;
  uint8_t in = 0;

  bool operator==(const Transition&) const = default;
};

// The transitions of one node, ascending by input byte. Most states have
// one or two: those are kept inside the node, so that hashing, comparing
// and encoding a node reads one object rather than chasing a pointer to a
// separate buffer (in the registry, usually a cache miss each). Longer
// lists move to the heap, whose capacity stays with the node when it is
// recycled.
class Transitions {
 public:
  static constexpr uint32_t kInline = 2;

  uint32_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const Transition* begin() const { return size_ <= kInline ? inline_ : heap_.data(); }
  const Transition* end() const { return begin() + size_; }
  Transition* begin() { return size_ <= kInline ? inline_ : heap_.data(); }
  Transition* end() { return begin() + size_; }
  const Transition& operator[](size_t i) const { return begin()[i]; }

  void push_back(const Transition& t) {
    if (size_ < kInline) {
      inline_[size_++] = t;
      return;
    }
    if (size_ == kInline) heap_.assign(inline_, inline_ + kInline);
    heap_.push_back(t);
    ++size_;
  }
  void clear() {
    size_ = 0;
    heap_.clear();
  }
  bool operator==(const Transitions& o) const { return std::equal(begin(), end(), o.begin(), o.end()); }

 private:
  uint32_t size_ = 0;
  Transition inline_[kInline];
  std::vector<Transition> heap_;  // all of them, once there are more than kInline
};

struct BuilderNode {
  uint64_t final_output = 0;
  Transitions trans;
  bool final = false;
  BuilderNode* next = nullptr;  // free-list link

  void Clear() {
    final_output = 0;
    trans.clear();  // keeps the capacity for the next user
    final = false;
    next = nullptr;
  }
  bool Equals(const BuilderNode& o) const {
    return final == o.final && final_output == o.final_output && trans == o.trans;
  }
  // Adds `prefix` to every output leaving this node, after the caller took
  // it off the transition into the node.
  void AddOutputPrefix(uint64_t prefix) {
    if (final) final_output += prefix;
    for (Transition& t : trans) t.out += prefix;
  }
};

// Owns every node; hands out cleared nodes and takes released ones back.
class BuilderNodePool {
 public:
  BuilderNode* Get() {
    if (free_ == nullptr) {
      all_.push_back(std::make_unique<BuilderNode>());
      return all_.back().get();
    }
    BuilderNode* n = free_;
    free_ = n->next;
    // Released nodes come back from the registry's least recently used
    // cells, long out of the cache: fetch the next one ahead of its turn.
    if (free_ != nullptr) __builtin_prefetch(free_, 1);
    n->Clear();
    return n;
  }
  void Put(BuilderNode* n) {
    if (n == nullptr) return;
    n->next = free_;
    free_ = n;
  }

 private:
  std::vector<std::unique_ptr<BuilderNode>> all_;
  BuilderNode* free_ = nullptr;
};

}  // namespace nimbo::weft
