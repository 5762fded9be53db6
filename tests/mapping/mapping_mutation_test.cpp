// Mappings arrive from clients: damaged variants of valid mappings must
// fail cleanly or, when they parse, write back a form that parses to
// itself.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "mapping/index_mapping_impl.h"
#include "test_components.h"

namespace nimbo::mapping {
namespace {

TEST(MappingMutationTest, DamagedMappingsFailCleanlyOrRoundTrip) {
  testing::RegisterTestComponents();
  const std::string seeds[] = {
      R"({"types":{"t":{"properties":{"a":{"fields":[{"type":"text","analyzer":"standard","index":true}]}}}},)"
      R"("default_mapping":{"enabled":false},"analysis":{"analyzers":{"my":{"type":"custom","tokenizer":"x"}},)"
      R"("tokenizers":{"x":{"type":"test_wrap","inner":"test_space"}},)"
      R"("token_maps":{"m":{"type":"custom","tokens":["a",1]}},)"
      R"("date_time_parsers":{"d":{"type":"flexiblefmt","layouts":["2006"]}}}})",
      R"({"default_mapping":{"properties":{"b":{"properties":{"c":{"default_analyzer":"standard",)"
      R"("fields":[null,{}]}}}}},"type_field":"k","store_dynamic":false})",
  };
  const std::string fragments[] = {"{",      "}",      "[",           "]",           ",",         ":",
                                   "null",   "true",   "1",           "\"type\"",    "\"custom\"", "\"fields\"",
                                   "\"x\"",  "1e400",  "\"\\u0000\"", "\"inner\"",   "\"properties\""};
  // The fixed seed makes the 3000 mutated inputs the same on every run, so an input printed by a
  // failure can be reproduced.
  std::mt19937 rng(20240611);
  int parsed = 0;
  for (int iteration = 0; iteration < 3000; ++iteration) {
    std::string s = seeds[rng() % std::size(seeds)];
    // Between one and four mutations are applied. The loop stops early if an erase empties the
    // string, because `rng() % s.size()` would then divide by zero.
    for (int m = 1 + rng() % 4; m > 0 && !s.empty(); --m) {
      const size_t pos = rng() % s.size();
      switch (rng() % 3) {
        case 0: s.erase(pos, 1 + rng() % 5); break;
        case 1: s.insert(pos, fragments[rng() % std::size(fragments)]); break;
        // Overwrites one byte with the low bits of a random value, so any byte can appear,
        // including NUL and bytes that are not valid UTF-8.
        default: s[pos] = static_cast<char>(rng()); break;
      }
    }
    auto im = ParseIndexMappingImpl(s);
    if (!im) {
      EXPECT_FALSE(im.error().message().empty()) << s;
      continue;
    }
    ++parsed;
    (void)(*im)->Validate();
    const std::string out = (*im)->MarshalJson();
    auto again = ParseIndexMappingImpl(out);
    ASSERT_TRUE(again) << s << "\n" << out << "\n" << again.error().message();
    // The second marshal must equal the first, which makes the MarshalJson output a fixed point of
    // parse-then-marshal.
    ASSERT_EQ((*again)->MarshalJson(), out) << s;
  }
  // Fails the test if the mutations leave too few inputs that parse, since the round-trip checks
  // would then barely run.
  EXPECT_GT(parsed, 100);
}

}  // namespace
}  // namespace nimbo::mapping
