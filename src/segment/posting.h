#pragma once
// One posting handed out by a postings iterator: a document of the list with
// its frequency, norm and token locations.
//
// Postings and locations are records the iterator owns and refills; they and
// every view inside them (field names, array positions) stay valid until the
// iterator next moves, and never beyond the segment they came from.

#include <bit>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>

namespace nimbo::segment {

class Location {
 public:
  Location() = default;
  Location(std::string_view field, uint64_t pos, uint64_t start, uint64_t end,
           std::span<const uint64_t> array_positions)
      : field_(field), pos_(pos), start_(start), end_(end), array_positions_(array_positions) {}

  // The field the token came from (for a composite field, the source field).
  std::string_view Field() const { return field_; }
  uint64_t Pos() const { return pos_; }
  uint64_t Start() const { return start_; }
  uint64_t End() const { return end_; }
  std::span<const uint64_t> ArrayPositions() const { return array_positions_; }
  uint64_t Size() const;

 private:
  std::string_view field_;
  uint64_t pos_ = 0;
  uint64_t start_ = 0;
  uint64_t end_ = 0;
  std::span<const uint64_t> array_positions_;
};

class Posting {
 public:
  // How a format stores the norm: the field length itself (the norm is
  // computed on demand, so iterating without asking for norms costs no
  // square root), or the bits of the norm as a 32-bit float.
  enum class NormForm : uint8_t { kFieldLength, kFloatBits };

  void Reset(uint64_t number, uint64_t frequency, uint32_t norm_bits, NormForm form) {
    number_ = number;
    frequency_ = frequency;
    norm_bits_ = norm_bits;
    form_ = form;
    locations_ = {};
  }
  void SetLocations(std::span<const Location> locations) { locations_ = locations; }

  uint64_t Number() const { return number_; }
  // 0 when frequencies were not read.
  uint64_t Frequency() const { return frequency_; }
  // 1/sqrt(field length) rounded to a 32-bit float.
  double Norm() const {
    if (form_ == NormForm::kFloatBits) return std::bit_cast<float>(norm_bits_);
    return static_cast<float>(1.0 / std::sqrt(static_cast<double>(norm_bits_)));
  }
  // The stored norm value as it is in the file.
  uint64_t NormUint64() const { return norm_bits_; }
  std::span<const Location> Locations() const { return locations_; }
  uint64_t Size() const;

 private:
  uint64_t number_ = 0;
  uint64_t frequency_ = 0;
  uint32_t norm_bits_ = 0;
  NormForm form_ = NormForm::kFieldLength;
  std::span<const Location> locations_;
};

}  // namespace nimbo::segment
