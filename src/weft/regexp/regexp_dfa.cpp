#include "weft/regexp/regexp_dfa.h"

#include <fmt/core.h>

#include <array>
#include <cstring>
#include <unordered_map>

#include "weft/regexp/compiler.h"

namespace nimbo::weft::regexp {

Error ErrTooManyStates() {
  return Error(fmt::format("dfa contains more than {} states", kStateLimit), kCodeTooManyStates);
}

namespace {

// Instruction indexes in insertion order, each at most once, cleared in
// constant time.
class SparseSet {
 public:
  explicit SparseSet(size_t n) : sparse_(n), dense_(n) {}
  bool Contains(uint32_t i) const { return sparse_[i] < size_ && dense_[sparse_[i]] == i; }
  void Insert(uint32_t i) {
    sparse_[i] = size_;
    dense_[size_++] = i;
  }
  void Clear() { size_ = 0; }
  size_t size() const { return size_; }
  uint32_t operator[](size_t k) const { return dense_[k]; }

 private:
  std::vector<uint32_t> sparse_;
  std::vector<uint32_t> dense_;
  uint32_t size_ = 0;
};

}  // namespace

class DfaBuilder {
 public:
  DfaBuilder(const Prog& prog, size_t limit) : prog_(prog), limit_(limit), set_(prog.size()), stack_() {
    cache_.reserve(1024);
    dfa_.next_.reserve(64 * 256);
    // Bytes no range instruction tells apart behave alike: compute each
    // successor once per class of such bytes.
    std::array<bool, 257> cut{};
    for (const Inst& in : prog) {
      if (in.op != InstOp::kRange || in.range_start > in.range_end) continue;
      cut[in.range_start] = true;
      cut[in.range_end + 1] = true;
    }
    class_of_.fill(-1);
    for (int b = 0; b < 256; ++b) {
      if (b == 0 || cut[b]) {
        class_of_[b] = static_cast<int>(class_starts_.size());
        class_starts_.push_back(b);
      }
    }
    buckets_.resize(class_starts_.size());
  }

  Result<Dfa> Run() {
    insts_.emplace_back();  // dead state
    dfa_.match_.push_back(0);
    dfa_.next_.resize(256, 0);
    set_.Clear();
    AddClosure(0);
    NIMBO_ASSIGN_OR_RETURN(auto start, StateFor());
    std::vector<uint32_t> todo;
    if (start != 0) todo.push_back(start);
    while (!todo.empty()) {
      uint32_t s = todo.back();
      todo.pop_back();
      // Bucket the state's range instructions by the byte classes they
      // hold, in set order: one pass over the ranges instead of one pass
      // over the whole set per class.
      for (auto& bucket : buckets_) bucket.clear();
      for (uint32_t i : insts_[s]) {
        const Inst& in = prog_[i];
        if (in.op != InstOp::kRange) continue;
        for (int b = in.range_start; b <= in.range_end; ++b) {
          if (class_of_[b] >= 0) buckets_[class_of_[b]].push_back(i);
        }
      }
      uint32_t next = 0;
      for (size_t c = 0; c < class_starts_.size(); ++c) {
        const int lo = class_starts_[c];
        const int hi = c + 1 < class_starts_.size() ? class_starts_[c + 1] - 1 : 255;
        // Neighbouring classes that this state's ranges do not tell apart
        // share the successor computed for the first of them.
        if (c == 0 || buckets_[c] != buckets_[c - 1]) {
          set_.Clear();
          for (uint32_t i : buckets_[c]) AddClosure(i + 1);
          const size_t before = insts_.size();
          NIMBO_ASSIGN_OR_RETURN(next, StateFor());
          if (insts_.size() > before) todo.push_back(next);
        }
        for (int b = lo; b <= hi; ++b) dfa_.next_[size_t{s} * 256 + b] = next;
      }
    }
    return std::move(dfa_);
  }

 private:
  void AddClosure(uint32_t pc) {
    stack_.push_back(pc);
    while (!stack_.empty()) {
      uint32_t i = stack_.back();
      stack_.pop_back();
      if (i >= prog_.size() || set_.Contains(i)) continue;
      set_.Insert(i);
      const Inst& in = prog_[i];
      if (in.op == InstOp::kJmp) {
        stack_.push_back(in.to);
      } else if (in.op == InstOp::kSplit) {
        stack_.push_back(in.split_b);
        stack_.push_back(in.split_a);
      }
    }
  }

  // The state of the current set: its match and satisfiable range
  // instructions identify it.
  Result<uint32_t> StateFor() {
    key_list_.clear();
    bool match = false;
    for (size_t k = 0; k < set_.size(); ++k) {
      const Inst& in = prog_[set_[k]];
      if (in.op == InstOp::kMatch) {
        match = true;
        key_list_.push_back(set_[k]);
      } else if (in.op == InstOp::kRange && in.range_start <= in.range_end) {
        key_list_.push_back(set_[k]);
      }
    }
    if (key_list_.empty()) return 0;
    key_.assign(reinterpret_cast<const char*>(key_list_.data()), key_list_.size() * sizeof(uint32_t));
    auto [it, inserted] = cache_.try_emplace(key_, static_cast<uint32_t>(insts_.size()));
    if (!inserted) return it->second;
    insts_.push_back(key_list_);
    dfa_.match_.push_back(match ? 1 : 0);
    dfa_.next_.resize(dfa_.next_.size() + 256, 0);
    if (insts_.size() > limit_) return Fail(ErrTooManyStates());
    return it->second;
  }

  const Prog& prog_;
  size_t limit_;
  SparseSet set_;
  std::vector<uint32_t> stack_;
  std::vector<int> class_starts_;
  std::array<int, 256> class_of_;  // class index of a class's first byte, else -1
  std::vector<std::vector<uint32_t>> buckets_;  // per class: the range instructions holding it
  std::vector<std::vector<uint32_t>> insts_;
  std::unordered_map<std::string, uint32_t> cache_;
  std::vector<uint32_t> key_list_;
  std::string key_;
  Dfa dfa_;
};

Result<Dfa> Dfa::Build(const Prog& prog, size_t state_limit) { return DfaBuilder(prog, state_limit).Run(); }

}  // namespace nimbo::weft::regexp
