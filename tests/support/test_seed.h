#pragma once
// The seed of a randomised test. A fixed default keeps every run of the
// suite the same, so a failure seen once is seen again; NIMBO_TEST_SEED=<n>
// in the environment replaces it, to explore other seeds or to replay the
// one a failure printed. While the object lives, every failure of the test
// carries the seed in use and how to replay it.

#include <gtest/gtest.h>

#include <cstdint>
#include <source_location>

namespace nimbo::testing {

class TestSeed {
 public:
  // NIMBO_TEST_SEED when it is set (a malformed value fails the test and
  // leaves the default), else `fallback`. Failures point at `where`.
  explicit TestSeed(uint64_t fallback, std::source_location where = std::source_location::current());
  TestSeed(const TestSeed&) = delete;
  TestSeed& operator=(const TestSeed&) = delete;

  uint64_t value() const { return value_; }

 private:
  uint64_t value_;
  ::testing::ScopedTrace trace_;
};

}  // namespace nimbo::testing
