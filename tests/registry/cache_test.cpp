/*
 * Tests the registry's Cache. Named builds a registered component at most once per cache, and
 * Define adds a named configuration that wins over a registered name in that cache only. The tests
 * also cover the exact error text for unknown names and bad configurations, and that concurrent
 * lookups share one instance while only one concurrent Define succeeds. Registrations are
 * process-wide, so the fixture makes them once and the tests measure only changes in the global
 * build counter. Kinds declared outside the registry, such as Gadget, resolve and define the same
 * way.
 */
#include "registry/cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "analysis/analyzer.h"
#include "analysis/analyzer/custom_analyzer.h"
#include "analysis/char_filter.h"
#include "analysis/date_time_parser.h"
#include "analysis/token_filter.h"
#include "analysis/token_map.h"
#include "analysis/tokenizer.h"
#include "registry/components.h"
#include "registry/types_and_instances.h"

namespace nimbo::registry {
namespace {

// Counts every run of newSlowAnalyzer in any cache or test; tests compare it before and after
// rather than against absolute numbers.
std::atomic<int> slowBuilds{0};

// A tokenizer that yields no tokens, registered as "reg_none" so analyzers have a tokenizer to
// resolve.
class NoTokens final : public analysis::Tokenizer {
 public:
  analysis::TokenStream Tokenize(std::string_view) const override { return {}; }
};

// Builder behind "reg_slow". It looks up "reg_none" through the same cache while building, so a
// lookup is nested inside another, and any failure of that lookup becomes this build's error.
Result<std::shared_ptr<const analysis::Analyzer>> newSlowAnalyzer(const boost::json::object&, Cache& cache) {
  ++slowBuilds;
  // Widens the window in which concurrent lookups of one name build it.
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // A failure here is passed on as this analyzer's own error.
  auto tokenizer = cache.Named<analysis::Tokenizer>("reg_none");
  if (!tokenizer) return Fail(tokenizer.error());
  return std::make_shared<analysis::Analyzer>(std::vector<std::shared_ptr<const analysis::CharFilter>>{}, *tokenizer,
                                              std::vector<std::shared_ptr<const analysis::TokenFilter>>{});
}

// A kind the registry has never heard of: kinds belong to the subsystems
// that define them.
struct Gadget {
  // The cache puts this noun into its messages, as the "no gadget with name or type" error below
  // shows.
  static constexpr std::string_view kComponentNoun = "gadget";
  int id = 0;
};

// Reduces a Result of any type to a Status, so lookups of different kinds can sit in one array.
template <typename T>
Status status(const Result<T>& result) {
  if (result) return {};
  return Fail(result.error());
}

class CacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registration is global and registering a name twice aborts (see the death test), so every
    // fixture after the first skips it.
    static std::once_flag once;
    std::call_once(once, [] {
      analysis::analyzer::RegisterCustomAnalyzer();
      Register<analysis::Tokenizer>("reg_none", [](const boost::json::object&, Cache&)
                                                    -> Result<std::shared_ptr<const analysis::Tokenizer>> {
        return std::make_shared<NoTokens>();
      });
      Register<analysis::Analyzer>("reg_slow", newSlowAnalyzer);
    });
  }
};

// Two lookups in one cache return the same pointer and raise slowBuilds by exactly 1.
TEST_F(CacheTest, ResolvingARegisteredNameBuildsItOnce) {
  Cache cache;
  const int before = slowBuilds.load();
  auto first = cache.Named<analysis::Analyzer>("reg_slow");
  auto second = cache.Named<analysis::Analyzer>("reg_slow");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->get(), second->get());
  EXPECT_EQ(slowBuilds.load() - before, 1);
  // Another cache builds its own.
  Cache other;
  auto third = other.Named<analysis::Analyzer>("reg_slow");
  ASSERT_TRUE(third);
  EXPECT_NE(third->get(), first->get());
}

// In the first cache, resolving reg_slow records it, so a later Define of that name is refused as
// already defined.
TEST_F(CacheTest, DefinedNamesHideRegisteredOnesForThisCacheOnly) {
  const boost::json::object config{{"type", "custom"}, {"tokenizer", "reg_none"}};
  Cache resolvedFirst;
  ASSERT_TRUE(resolvedFirst.Named<analysis::Analyzer>("reg_slow"));
  auto late = resolvedFirst.Define<analysis::Analyzer>("reg_slow", config);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error().message(), "analyzer named 'reg_slow' already defined");

  // In the second cache the Define comes first, so Named returns the defined analyzer and the
  // registered builder never runs, leaving slowBuilds unchanged.
  Cache definedFirst;
  const int before = slowBuilds.load();
  auto defined = definedFirst.Define<analysis::Analyzer>("reg_slow", config);
  ASSERT_TRUE(defined) << defined.error().message();
  auto resolved = definedFirst.Named<analysis::Analyzer>("reg_slow");
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->get(), defined->get());
  EXPECT_EQ(slowBuilds.load(), before);
}

TEST_F(CacheTest, LookupErrors) {
  Cache cache;
  // "custom" is registered as a type, so resolving it as a name builds it with no configuration
  // and fails for lack of a tokenizer.
  auto custom = cache.Named<analysis::Analyzer>("custom");
  ASSERT_FALSE(custom);
  EXPECT_EQ(custom.error().message(), "error building analyzer: must specify tokenizer");

  const std::pair<Status, std::string_view> unknown[] = {
      {status(cache.Named<analysis::CharFilter>("x")), "no char filter with name or type 'x' registered"},
      {status(cache.Named<analysis::Tokenizer>("x")), "no tokenizer with name or type 'x' registered"},
      {status(cache.Named<analysis::TokenMap>("x")), "no token map with name or type 'x' registered"},
      {status(cache.Named<analysis::TokenFilter>("x")), "no token filter with name or type 'x' registered"},
      {status(cache.Named<analysis::Analyzer>("x")), "no analyzer with name or type 'x' registered"},
      {status(cache.Named<analysis::DateTimeParser>("x")), "no date time parser with name or type 'x' registered"},
      {status(cache.Named<Gadget>("x")), "no gadget with name or type 'x' registered"},
  };
  for (const auto& [status, message] : unknown) {
    ASSERT_FALSE(status) << message;
    EXPECT_EQ(status.error().message(), message);
  }
}

// Every case defines the same name "a" in one cache. The success at the end shows that none of the
// failures recorded anything.
TEST_F(CacheTest, DefinitionErrorsLeaveTheCacheUnchanged) {
  Cache cache;
  const struct {
    boost::json::object config;
    std::string_view analyzerMessage;
  } cases[] = {
      {{}, "'type' property is not defined"},
      {{{"type", nullptr}}, "'type' property must be a string, not <nil>"},
      {{{"type", 1}}, "'type' property must be a string, not float64"},
      {{{"type", true}}, "'type' property must be a string, not bool"},
      {{{"type", boost::json::array{}}}, "'type' property must be a string, not []interface {}"},
      {{{"type", boost::json::object{}}}, "'type' property must be a string, not map[string]interface {}"},
      {{{"type", "nope"}}, "no analyzer with name or type 'nope' registered"},
      {{{"type", "custom"}}, "error building analyzer: must specify tokenizer"},
      {{{"type", "custom"}, {"tokenizer", 1}}, "error building analyzer: must specify tokenizer as string"},
      {{{"type", "custom"}, {"tokenizer", "reg_none"}, {"char_filters", "x"}},
       "error building analyzer: unsupported type for char_filters, must be slice"},
      {{{"type", "custom"}, {"tokenizer", "reg_none"}, {"char_filters", {1}}},
       "error building analyzer: char filter name must be a string"},
      {{{"type", "custom"}, {"tokenizer", "reg_none"}, {"token_filters", 2}},
       "error building analyzer: unsupported type for token_filters, must be slice"},
      {{{"type", "custom"}, {"tokenizer", "reg_none"}, {"token_filters", {false}}},
       "error building analyzer: token filter name must be a string"},
      {{{"type", "custom"}, {"tokenizer", "reg_none"}, {"token_filters", {"nope"}}},
       "error building analyzer: no token filter with name or type 'nope' registered"},
      {{{"type", "custom"}, {"tokenizer", "missing"}},
       "error building analyzer: no tokenizer with name or type 'missing' registered"},
  };
  for (const auto& c : cases) {
    auto defined = cache.Define<analysis::Analyzer>("a", c.config);
    ASSERT_FALSE(defined) << c.analyzerMessage;
    EXPECT_EQ(defined.error().message(), c.analyzerMessage);
  }
  // Tokenizer definitions wrap the same 'type' errors in "cannot resolve 't' tokenizer type:",
  // while analyzer definitions report them bare.
  auto tokenizer = cache.Define<analysis::Tokenizer>("t", {{"type", 5}});
  ASSERT_FALSE(tokenizer);
  EXPECT_EQ(tokenizer.error().message(), "cannot resolve 't' tokenizer type: 'type' property must be a string, not float64");
  auto missing = cache.Define<analysis::Tokenizer>("t", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "cannot resolve 't' tokenizer type: 'type' property is not defined");

  EXPECT_TRUE(cache.Define<analysis::Analyzer>("a", {{"type", "custom"}, {"tokenizer", "reg_none"}}));
  EXPECT_TRUE(cache.Define<analysis::Tokenizer>("t", {{"type", "reg_none"}}));
}

// Eight threads each resolve reg_slow and then try to define "shared". The inner block joins the
// jthreads before any check. ASSERT_TRUE inside a thread only leaves that thread's lambda.
TEST_F(CacheTest, ConcurrentLookupsShareOneComponentAndOneDefinitionWins) {
  Cache cache;
  constexpr int kThreads = 8;
  std::vector<const analysis::Analyzer*> seen(kThreads);
  std::atomic<int> defined{0}, alreadyDefined{0};
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        auto analyzer = cache.Named<analysis::Analyzer>("reg_slow");
        ASSERT_TRUE(analyzer);
        seen[i] = analyzer->get();
        auto result = cache.Define<analysis::Analyzer>("shared", {{"type", "reg_slow"}});
        if (result) ++defined;
        else if (result.error().message() == "analyzer named 'shared' already defined") ++alreadyDefined;
      });
    }
  }
  // Every thread saw the same instance, and it is still the one the cache returns afterwards.
  for (const auto* analyzer : seen) EXPECT_EQ(analyzer, seen.front());
  EXPECT_EQ(cache.Named<analysis::Analyzer>("reg_slow")->get(), seen.front());
  // Exactly one Define wins; the other seven get the "already defined" error.
  EXPECT_EQ(defined.load(), 1);
  EXPECT_EQ(alreadyDefined.load(), kThreads - 1);
}

// "custom" is listed only as a type, and names given to Register appear as instances.
TEST_F(CacheTest, TypesAndInstances) {
  TypesAndInstances analyzers = TypesAndInstancesOf<analysis::Analyzer>();
  auto has = [](const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  EXPECT_TRUE(has(analyzers.types, "custom"));
  EXPECT_TRUE(has(analyzers.instances, "reg_slow"));
  EXPECT_FALSE(has(analyzers.instances, "custom"));
  EXPECT_TRUE(has(TypesAndInstancesOf<analysis::Tokenizer>().instances, "reg_none"));
}

TEST_F(CacheTest, KindsDefinedOutsideTheRegistryResolveAndDefine) {
  // The builder reads "id" with as_double, which is why the Define below passes 7.0. With no "id",
  // as for a plain lookup, the id is 0.
  Register<Gadget>("reg_gadget", [](const boost::json::object& config, Cache&)
                                     -> Result<std::shared_ptr<const Gadget>> {
    auto it = config.find("id");
    return std::make_shared<Gadget>(Gadget{.id = it == config.end() ? 0 : static_cast<int>(it->value().as_double())});
  });
  Cache cache;
  auto plain = cache.Named<Gadget>("reg_gadget");
  ASSERT_TRUE(plain);
  EXPECT_EQ((*plain)->id, 0);
  auto defined = cache.Define<Gadget>("mine", {{"type", "reg_gadget"}, {"id", 7.0}});
  ASSERT_TRUE(defined);
  EXPECT_EQ((*cache.Named<Gadget>("mine"))->id, 7);
  // A missing "type" is named only for kinds that ask for it.
  EXPECT_EQ(cache.Define<Gadget>("x", {}).error().message(), "'type' property is not defined");
  EXPECT_EQ(cache.Define<analysis::Tokenizer>("x", {}).error().message(),
            "cannot resolve 'x' tokenizer type: 'type' property is not defined");
}

using RegistryDeathTest = CacheTest;

TEST_F(RegistryDeathTest, DuplicateRegistrationAborts) {
  // EXPECT_DEATH runs the call in a child process, so the abort does not end the test binary. The
  // null builder never matters because registration dies on the duplicate name.
  EXPECT_DEATH(Register<analysis::Tokenizer>("reg_none", nullptr),
               "attempted to register duplicate tokenizer named 'reg_none'");
  EXPECT_DEATH(Register<analysis::Analyzer>("custom", nullptr),
               "attempted to register duplicate analyzer named 'custom'");
}

}  // namespace
}  // namespace nimbo::registry
