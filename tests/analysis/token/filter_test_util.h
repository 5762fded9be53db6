/*
 * Shared helpers for the token filter tests. Tokens builds a stream from plain terms, and Terms
 * and Positions reduce a filtered stream to one field so results compare as plain vectors.
 * FilterTest registers the built-in components before each test and owns a fresh registry::Cache
 * for that test. Named resolves a registered instance, Define builds a filter from JSON text, and
 * Run chains Named, Tokens, Filter and Terms.
 */
#pragma once
// Helpers shared by the token filter tests: building streams and resolving
// registered filters in a fresh cache.

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/builtins/register_builtins.h"
#include "analysis/token_filter.h"
#include "registry/cache.h"

namespace nimbo::analysis::testing {

// Tokens of the given terms, one space apart, at positions 1, 2, ...
inline TokenStream Tokens(std::initializer_list<std::string_view> terms) {
  TokenStream stream;
  int64_t offset = 0;
  for (std::string_view term : terms) {
    // Offsets are in bytes, with one unused byte between terms: Tokens({"ab", "c"}) gives "ab" at
    // [0,2) position 1 and "c" at [3,4) position 2.
    stream.push_back(Token{.Start = offset, .End = offset + static_cast<int64_t>(term.size()),
                           .Term = std::string(term), .Position = static_cast<int64_t>(stream.size() + 1)});
    offset += static_cast<int64_t>(term.size()) + 1;
  }
  return stream;
}

inline std::vector<std::string> Terms(const TokenStream& stream) {
  std::vector<std::string> terms;
  for (const Token& token : stream) terms.push_back(token.Term);
  return terms;
}

inline std::vector<int64_t> Positions(const TokenStream& stream) {
  std::vector<int64_t> positions;
  for (const Token& token : stream) positions.push_back(token.Position);
  return positions;
}

class FilterTest : public ::testing::Test {
 protected:
  void SetUp() override { builtins::RegisterBuiltinComponents(); }

  std::shared_ptr<const TokenFilter> Named(std::string_view name) {
    auto filter = cache_.Named<analysis::TokenFilter>(name);
    // The streamed message is evaluated only when the expectation fails, so error() is read only
    // after a failed lookup. EXPECT rather than ASSERT lets the test go on.
    EXPECT_TRUE(filter.has_value()) << name << ": " << filter.error().message();
    // A failed lookup returns null, which callers must check before use, as Run does.
    return filter.value_or(nullptr);
  }
  // Defines a filter from a JSON configuration text.
  Result<std::shared_ptr<const TokenFilter>> Define(std::string_view name, std::string_view json) {
    // boost::json::parse throws on malformed text, and as_object throws when the top level is not
    // an object.
    return cache_.Define<analysis::TokenFilter>(name, boost::json::parse(json).as_object());
  }
  std::vector<std::string> Run(std::string_view name, std::initializer_list<std::string_view> terms) {
    auto filter = Named(name);
    if (!filter) return {};
    return Terms(filter->Filter(Tokens(terms)));
  }

  registry::Cache cache_;
};

using Strings = std::vector<std::string>;

}  // namespace nimbo::analysis::testing
