#pragma once
// The option bits every field carries: how its terms and value are kept.

#include <cstdint>
#include <string>

namespace nimbo::analysed {

class FieldIndexingOptions {
 public:
  static constexpr uint32_t kIndexField = 1;
  static constexpr uint32_t kStoreField = 2;
  static constexpr uint32_t kIncludeTermVectors = 4;
  static constexpr uint32_t kDocValues = 8;
  static constexpr uint32_t kSkipFreqNorm = 16;

  constexpr FieldIndexingOptions() = default;
  constexpr explicit FieldIndexingOptions(uint32_t bits) : bits_(bits) {}

  constexpr uint32_t bits() const { return bits_; }
  constexpr bool IsIndexed() const { return bits_ & kIndexField; }
  constexpr bool IsStored() const { return bits_ & kStoreField; }
  constexpr bool IncludeTermVectors() const { return bits_ & kIncludeTermVectors; }
  constexpr bool IncludeDocValues() const { return bits_ & kDocValues; }
  constexpr bool SkipFreqNorm() const { return bits_ & kSkipFreqNorm; }

  // The set bits' names joined by ", ", then "FN" when frequencies and
  // norms are kept: 3 gives "INDEXED, STORE, FN", 0 gives "FN".
  std::string String() const;

  friend constexpr bool operator==(FieldIndexingOptions, FieldIndexingOptions) = default;

 private:
  uint32_t bits_ = 0;
};

}  // namespace nimbo::analysed
