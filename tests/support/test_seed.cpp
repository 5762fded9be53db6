/*
 * Reads NIMBO_TEST_SEED, falling back to the caller's seed, and builds a TestSeed whose
 * ScopedTrace attaches the seed and its replay setting to every later failure in the test.
 */
#include "test_seed.h"

#include <fmt/core.h>

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace nimbo::testing {
namespace {

constexpr const char* kSeedVariable = "NIMBO_TEST_SEED";

uint64_t chosenSeed(uint64_t fallback) {
  const char* env = std::getenv(kSeedVariable);
  if (env == nullptr) return fallback;
  const std::string_view text(env);
  uint64_t seed = 0;
  // from_chars must consume the whole text, so an empty value, a sign, trailing characters or a
  // number over 64 bits all count as malformed.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
  if (error != std::errc() || end != text.data() + text.size()) {
    ADD_FAILURE() << kSeedVariable << "=" << text << " is not an unsigned integer";
    return fallback;
  }
  return seed;
}

}  // namespace

// value_ is declared before trace_, so it is set first and the trace message can read it.
TestSeed::TestSeed(uint64_t fallback, std::source_location where)
    : value_(chosenSeed(fallback)),
      trace_(where.file_name(), static_cast<int>(where.line()),
             fmt::format("seed {} (replay with {}={})", value_, kSeedVariable, value_)) {}

}  // namespace nimbo::testing
