#pragma once
// A bump allocator for the bytes a writable transaction must keep stable
// until it ends: keys and values handed to Put, bucket values, and node
// contents copied out of the mapping before it moves. Freed all at once.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace nimbo::karst {

class Arena {
 public:
  uint8_t* Allocate(size_t n) {
    if (n > kBlockSize / 4) {
      // A large piece gets a block of its own; the current block keeps filling.
      blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(n));
      return blocks_.back().get();
    }
    if (n > left_) {
      blocks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(kBlockSize));
      cur_ = blocks_.back().get();
      left_ = kBlockSize;
    }
    uint8_t* p = cur_;
    cur_ += n;
    left_ -= n;
    return p;
  }
  std::string_view Copy(std::string_view s) {
    if (s.empty()) return std::string_view("", 0);
    uint8_t* p = Allocate(s.size());
    std::memcpy(p, s.data(), s.size());
    return std::string_view(reinterpret_cast<const char*>(p), s.size());
  }

 private:
  static constexpr size_t kBlockSize = 32 * 1024;

  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  uint8_t* cur_ = nullptr;
  size_t left_ = 0;
};

}  // namespace nimbo::karst
