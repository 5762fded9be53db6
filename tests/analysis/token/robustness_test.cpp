// Every token filter instance on hostile input: random bytes (mostly invalid
// UTF-8), empty and very long terms, mixed token types. A filter must not
// crash, and must give the same output for the same input (it keeps no
// state between calls).
#include <random>

#include "analysis/token_filter.h"
#include "filter_test_util.h"
#include "registry/types_and_instances.h"

namespace nimbo::analysis::testing {
namespace {

TokenStream hostileStream(std::mt19937& random) {
  TokenStream stream;
  const size_t lengths[] = {0, 1, 2, 3, 7, 8, 9, 64, 65, 300, 100000};
  int64_t offset = 0;
  for (size_t length : lengths) {
    std::string term(length, '\0');
    for (char& c : term) c = static_cast<char>(random() % 256);
    // Some terms are valid text with capitals, apostrophes and marks, or
    // long runs that punish work quadratic in the term's length.
    if (length == 9) term = "L'\u00C9t\u00E9\u0301s";
    if (length == 300) term.assign(length, 'y');
    if (length == 100000) term = std::string(50000, '\'') + std::string(50000, 'y');
    stream.push_back(Token{.Start = offset,
                           .End = offset + static_cast<int64_t>(length),
                           .Term = std::move(term),
                           .Position = static_cast<int64_t>(stream.size() + 1),
                           .Type = stream.size() % 2 == 0 ? TokenType::Ideographic : TokenType::AlphaNumeric,
                           .KeyWord = stream.size() % 3 == 0});
    offset += static_cast<int64_t>(length) + 1;
  }
  return stream;
}

using RobustnessTest = FilterTest;

TEST_F(RobustnessTest, EveryInstanceSurvivesHostileInput) {
  const registry::TypesAndInstances names = registry::TypesAndInstancesOf<analysis::TokenFilter>();
  ASSERT_FALSE(names.instances.empty());
  std::mt19937 random(20261216);
  for (int round = 0; round < 3; ++round) {
    const TokenStream input = hostileStream(random);
    for (const std::string& name : names.instances) {
      auto filter = Named(name);
      ASSERT_NE(filter, nullptr);
      const TokenStream first = filter->Filter(input);
      const TokenStream second = filter->Filter(input);
      EXPECT_EQ(Terms(first), Terms(second)) << name;
      EXPECT_TRUE(filter->Filter({}).empty()) << name;
    }
  }
}

}  // namespace
}  // namespace nimbo::analysis::testing
