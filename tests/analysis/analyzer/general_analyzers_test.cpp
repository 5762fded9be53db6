// The general-purpose analyzers, resolved through a component cache with
// every built-in component registered.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <string>
#include <vector>

#include "analysis/analyzer.h"
#include "analysis/builtins/register_builtins.h"
#include "analysis/tokenizer.h"
#include "registry/cache.h"

namespace nimbo::analysis::analyzer {
namespace {

// "term@position" per token.
std::vector<std::string> terms(const TokenStream& tokens) {
  std::vector<std::string> out;
  for (const Token& t : tokens) out.push_back(t.Term + "@" + std::to_string(t.Position));
  return out;
}

class GeneralAnalyzersTest : public ::testing::Test {
 protected:
  void SetUp() override { builtins::RegisterBuiltinComponents(); }

  std::vector<std::string> run(std::string_view name, std::string_view text) {
    auto analyzer = cache_.Named<analysis::Analyzer>(name);
    EXPECT_TRUE(analyzer.has_value()) << (analyzer ? "" : analyzer.error().message());
    return analyzer ? terms((*analyzer)->Analyze(text)) : std::vector<std::string>{};
  }

  registry::Cache cache_;
};

using Terms = std::vector<std::string>;

TEST_F(GeneralAnalyzersTest, EachAnalyzer) {
  EXPECT_EQ(run("keyword", "The Quick  Fox"), (Terms{"The Quick  Fox@1"}));
  EXPECT_EQ(run("simple", "The Quick2Fox"), (Terms{"the@1", "quick@2", "fox@3"}));
  // Stop words leave gaps in the positions.
  EXPECT_EQ(run("standard", "The QUICK fox, and 42 dogs"), (Terms{"quick@2", "fox@3", "42@5", "dogs@6"}));
  // Upper case is no e-mail address: "@Example" is a handle.
  EXPECT_EQ(run("web", "Mail Jane@Example.com or jane@example.com #Tag"),
            (Terms{"mail@1", "jane@2", "@example@3", "com@4", "jane@example.com@6", "#tag@7"}));
  EXPECT_TRUE(run("standard", "").empty());
}

TEST_F(GeneralAnalyzersTest, PartsResolveByNameInTheIndexCache) {
  // The index defines its own "unicode" tokenizer before "standard" is
  // first resolved: the analyzer uses it.
  auto defined = cache_.Define<analysis::Tokenizer>("unicode", boost::json::parse(R"({"type":"regexp","regexp":"\\S+"})").as_object());
  ASSERT_TRUE(defined.has_value()) << defined.error().message();
  EXPECT_EQ(run("standard", "The can't-stop x.y"), (Terms{"can't-stop@2", "x.y@3"}));

  auto first = cache_.Named<analysis::Analyzer>("standard");
  auto second = cache_.Named<analysis::Analyzer>("standard");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->get(), second->get());
}

TEST_F(GeneralAnalyzersTest, IndexsOwnAnalyzerHidesTheBuiltIn) {
  auto defined = cache_.Define<analysis::Analyzer>(
      "standard", boost::json::parse(R"({"type":"custom","tokenizer":"whitespace"})").as_object());
  ASSERT_TRUE(defined.has_value()) << defined.error().message();
  EXPECT_EQ(run("standard", "The Fox"), (Terms{"The@1", "Fox@2"}));
  // Other caches still get the built-in one.
  registry::Cache other;
  auto builtIn = other.Named<analysis::Analyzer>("standard");
  ASSERT_TRUE(builtIn.has_value());
  EXPECT_EQ(terms((*builtIn)->Analyze("The Fox")), (Terms{"fox@2"}));
}

}  // namespace
}  // namespace nimbo::analysis::analyzer
