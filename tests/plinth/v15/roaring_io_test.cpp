// Walking portable bitmap serializations in place, checked against the
// bitmap library's own reading.

#include "plinth/v15/roaring_io.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace nimbo::plinth::v15 {
namespace {

constexpr uint64_t kNoLimit = uint64_t{1} << 32;

std::vector<uint8_t> Serialize(const Roaring& r) {
  std::vector<char> out(r.getSizeInBytes(true));
  out.resize(r.write(out.data(), true));
  return {out.begin(), out.end()};
}

std::vector<uint32_t> Values(const Roaring& r) {
  std::vector<uint32_t> out(r.cardinality());
  r.toUint32Array(out.data());
  return out;
}

// The library's own reading of `bytes`; none when it refuses them.
std::optional<std::vector<uint32_t>> LibraryValues(const std::vector<uint8_t>& bytes) {
  const char* data = reinterpret_cast<const char*>(bytes.data());
  if (roaring_bitmap_portable_deserialize_size(data, bytes.size()) != bytes.size()) return std::nullopt;
  roaring_bitmap_t* raw = roaring_bitmap_portable_deserialize_safe(data, bytes.size());
  if (raw == nullptr) return std::nullopt;
  return Values(Roaring(raw));
}

// Sets covering every container kind the library writes: arrays up to
// their largest, bitmaps, runs (after run optimization, with and without
// the offsets that come from four containers on), full and edge keys.
std::vector<Roaring> Samples() {
  std::vector<Roaring> out;
  out.emplace_back();
  out.push_back(Roaring::bitmapOf(1, 0));
  out.push_back(Roaring::bitmapOf(3, 65535, 65536, 0xFFFFFFFFu));
  Roaring largest_array;
  for (uint32_t i = 0; i < 4096; ++i) largest_array.add(70000 + 3 * i);
  out.push_back(largest_array);
  Roaring bitmap;
  for (uint32_t i = 0; i < 5000; ++i) bitmap.add(7 * i);
  out.push_back(bitmap);
  Roaring full;
  full.addRange(0, 65536);
  out.push_back(full);
  std::mt19937 rng(5);
  for (int containers : {1, 3, 4, 9}) {
    Roaring runs;
    for (int c = 0; c < containers; ++c) {
      const uint64_t base = uint64_t{rng() % 1000} << 16;
      for (int k = 0; k < 20; ++k) {
        const uint64_t start = base + rng() % 60000;
        runs.addRange(start, start + 1 + rng() % 300);
      }
      runs.add(static_cast<uint32_t>(base + 65535));
    }
    Roaring optimized = runs;
    optimized.runOptimize();
    out.push_back(runs);
    out.push_back(optimized);
  }
  for (int n : {10, 300, 20000}) {
    Roaring r;
    while (r.cardinality() < static_cast<uint64_t>(n)) r.add(rng() % 400000);
    out.push_back(r);
  }
  return out;
}

TEST(PortableBitmapValues, SameValuesAsTheLibrary) {
  for (const Roaring& r : Samples()) {
    const std::vector<uint8_t> bytes = Serialize(r);
    std::vector<uint32_t> got = {42};  // values are appended
    ASSERT_TRUE(AppendPortableBitmapValues(bytes, kNoLimit, &got)) << r.toString();
    auto want = LibraryValues(bytes);
    ASSERT_TRUE(want);
    Roaring read;
    ASSERT_TRUE(ReadPortableBitmap(bytes, kNoLimit, &read)) << r.toString();
    EXPECT_EQ(Values(read), *want) << r.toString();
    want->insert(want->begin(), 42);
    EXPECT_EQ(got, *want) << r.toString();
  }
}

// Whatever corrupt bytes the walk accepts, the library accepts too and
// reads the same values from: the walk never makes up a bitmap.
TEST(PortableBitmapValues, AcceptsNoCorruptionTheLibraryWouldReadOtherwise) {
  std::mt19937 rng(9);
  int accepted = 0;
  for (const Roaring& r : Samples()) {
    const std::vector<uint8_t> valid = Serialize(r);
    for (int trial = 0; trial < 300; ++trial) {
      std::vector<uint8_t> bytes = valid;
      switch (trial % 3) {
        case 0:  // flip a few bytes, mostly in the header
          for (int k = 0; k < 1 + trial % 4; ++k) {
            const size_t at = rng() % std::min<size_t>(bytes.size(), trial % 2 == 0 ? 24 : bytes.size());
            bytes[at] ^= static_cast<uint8_t>(1 + rng() % 255);
          }
          break;
        case 1:  // cut short
          bytes.resize(rng() % bytes.size());
          break;
        default:  // trailing garbage
          bytes.push_back(static_cast<uint8_t>(rng()));
          break;
      }
      std::vector<uint32_t> got;
      if (!AppendPortableBitmapValues(bytes, kNoLimit, &got)) continue;
      ++accepted;
      auto want = LibraryValues(bytes);
      ASSERT_TRUE(want) << "accepted bytes the library refuses, trial " << trial;
      ASSERT_EQ(got, *want) << "trial " << trial;
    }
  }
  // Flipping value bits keeps many serializations valid: the comparison
  // above must actually have run.
  EXPECT_GT(accepted, 100);
}

// Little-endian fields of 1, 2 or 4 bytes, as {width, value} pairs.
std::vector<uint8_t> Le(std::initializer_list<std::pair<int, uint32_t>> fields) {
  std::vector<uint8_t> out;
  for (auto [width, v] : fields) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  return out;
}

// Serializations the library would take but read into sets out of order,
// with a wrong count or past a container; and values beyond the limit.
// Walking and reading refuse them alike.
TEST(PortableBitmapValues, RefusesWhatNoWriterProduces) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    uint64_t limit;
  };
  constexpr uint32_t kNoRuns = 12346, kRuns = 12347;
  // Without runs: cookie, count, (key, card-1) each, offsets, containers.
  // With runs: cookie holding count-1, run flags, (key, card-1) each, runs.
  const std::vector<Case> cases = {
      {"array values descending", Le({{4, kNoRuns}, {4, 1}, {2, 0}, {2, 1}, {4, 16}, {2, 5}, {2, 3}}), kNoLimit},
      {"array values repeated", Le({{4, kNoRuns}, {4, 1}, {2, 0}, {2, 1}, {4, 16}, {2, 5}, {2, 5}}), kNoLimit},
      {"keys descending",
       Le({{4, kNoRuns}, {4, 2}, {2, 2}, {2, 0}, {2, 1}, {2, 0}, {4, 24}, {4, 26}, {2, 7}, {2, 7}}), kNoLimit},
      {"runs overlapping", Le({{4, kRuns}, {1, 1}, {2, 0}, {2, 5}, {2, 2}, {2, 5}, {2, 3}, {2, 7}, {2, 1}}),
       kNoLimit},
      {"run past the container", Le({{4, kRuns}, {1, 1}, {2, 0}, {2, 600}, {2, 1}, {2, 65000}, {2, 600}}), kNoLimit},
      // Above 4096 values the library turns such a run into a bitmap
      // container when it meets another bitmap, writing past its block.
      {"long run past the container",
       Le({{4, kRuns}, {1, 1}, {2, 0}, {2, 0x17FF}, {2, 1}, {2, 0xF000}, {2, 0x17FF}}), kNoLimit},
      {"value at the limit", Le({{4, kNoRuns}, {4, 1}, {2, 0}, {2, 1}, {4, 16}, {2, 5}, {2, 9}}), 9},
      {"unknown cookie", Le({{4, 12345}}), kNoLimit},
      {"too many containers", Le({{4, kNoRuns}, {4, 65537}}), kNoLimit},
  };
  // The well-formed twin of the first cases goes through.
  std::vector<uint32_t> ok;
  ASSERT_TRUE(AppendPortableBitmapValues(Le({{4, kNoRuns}, {4, 1}, {2, 0}, {2, 1}, {4, 16}, {2, 3}, {2, 5}}), 6,
                                         &ok));
  EXPECT_EQ(ok, (std::vector<uint32_t>{3, 5}));
  std::vector<uint32_t> runs;
  ASSERT_TRUE(AppendPortableBitmapValues(Le({{4, kRuns}, {1, 1}, {2, 1}, {2, 5}, {2, 2}, {2, 5}, {2, 2}, {2, 9}, {2, 1}}),
                                         kNoLimit, &runs));
  EXPECT_EQ(runs, (std::vector<uint32_t>{65541, 65542, 65543, 65545, 65546}));
  for (const Case& c : cases) {
    std::vector<uint32_t> got;
    auto status = AppendPortableBitmapValues(c.bytes, c.limit, &got);
    ASSERT_FALSE(status) << c.name;
    EXPECT_EQ(status.error().message().rfind("error loading roaring bitmap: ", 0), 0u) << c.name;
    Roaring read;
    status = ReadPortableBitmap(c.bytes, c.limit, &read);
    ASSERT_FALSE(status) << c.name;
    EXPECT_EQ(status.error().message().rfind("error loading roaring bitmap: ", 0), 0u) << c.name;
  }

  // A bitmap container whose bits do not add up to its count.
  Roaring dense;
  for (uint32_t i = 0; i < 5000; ++i) dense.add(2 * i);
  std::vector<uint8_t> bytes = Serialize(dense);
  bytes.back() = 0x80;  // one bit more at the top
  std::vector<uint32_t> got;
  EXPECT_FALSE(AppendPortableBitmapValues(bytes, kNoLimit, &got));
  Roaring read;
  EXPECT_FALSE(ReadPortableBitmap(bytes, kNoLimit, &read));
}

}  // namespace
}  // namespace nimbo::plinth::v15
