/*
 * Tests FlagSet, which reads flags with one or two leading dashes, values given after "=" or as
 * the next argument, boolean flags that take no separate argument, and a help request. Each test
 * builds its own set with newFlags, since Parse stores the values and the leftover arguments in
 * the set it is called on.
 */
#include "explorer/flag_set.h"

#include <gtest/gtest.h>

namespace nimbo::explorer {
namespace {

FlagSet newFlags() {
  FlagSet flags("prog");
  flags.Define("addr", ":8095", "http listen address");
  flags.Define("dataDir", "data", "data directory");
  flags.Define("static", "", "optional path");
  return flags;
}

TEST(FlagSet, AcceptsEveryValueForm) {
  auto flags = newFlags();
  // One and two dashes, "=" and separate values, and an explicitly empty value; "rest" and
  // everything after it are left to Args untouched.
  auto result = flags.Parse({"-addr=:1", "--dataDir", "d", "--static=", "rest", "-addr=:2"});
  ASSERT_EQ(result.outcome, FlagSet::Outcome::kOk) << result.error;
  EXPECT_EQ(flags.Get("addr"), ":1");  // parsing stops at the first non-flag
  EXPECT_EQ(flags.Get("dataDir"), "d");
  EXPECT_EQ(flags.Get("static"), "");
  EXPECT_EQ(flags.Args(), (std::vector<std::string>{"rest", "-addr=:2"}));

  auto defaults = newFlags();
  // A lone "--" ends flag parsing, so -addr=:3 is never applied and addr keeps its default.
  ASSERT_EQ(defaults.Parse({"--", "-addr=:3"}).outcome, FlagSet::Outcome::kOk);
  EXPECT_EQ(defaults.Get("addr"), ":8095");
}

TEST(FlagSet, ErrorsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    FlagSet::Outcome outcome;
    std::string error;
  } cases[] = {
      {{"-nope"}, FlagSet::Outcome::kError, "flag provided but not defined: -nope"},
      {{"--nope=1"}, FlagSet::Outcome::kError, "flag provided but not defined: -nope"},
      {{"-addr"}, FlagSet::Outcome::kError, "flag needs an argument: -addr"},
      {{"---addr"}, FlagSet::Outcome::kError, "bad flag syntax: ---addr"},
      {{"-h"}, FlagSet::Outcome::kHelp, ""},
      {{"--help"}, FlagSet::Outcome::kHelp, ""},
  };
  // Messages always name the flag with one dash, whichever form was typed; three dashes are a
  // syntax error, a value flag with nothing after it fails, and -h or --help give kHelp with no
  // error although neither is defined.
  for (const auto& c : cases) {
    auto flags = newFlags();
    auto result = flags.Parse(c.args);
    EXPECT_EQ(result.outcome, c.outcome) << c.args[0];
    EXPECT_EQ(result.error, c.error) << c.args[0];
  }
}

TEST(FlagSet, BooleanFlagsTakeNoSeparateArgument) {
  auto flags = newFlags();
  flags.DefineBool("create", "create it first");
  // DefineBool starts the flag at false.
  EXPECT_FALSE(flags.GetBool("create"));
  // -create does not take "-addr" as its value, so the next flag still parses.
  ASSERT_EQ(flags.Parse({"-create", "-addr", ":1", "file"}).outcome, FlagSet::Outcome::kOk);
  EXPECT_TRUE(flags.GetBool("create"));
  EXPECT_EQ(flags.Get("addr"), ":1");
  EXPECT_EQ(flags.Args(), (std::vector<std::string>{"file"}));

  auto off = newFlags();
  off.DefineBool("create", "create it first");
  // Turning a boolean off needs the "=" form.
  ASSERT_EQ(off.Parse({"-create=false"}).outcome, FlagSet::Outcome::kOk);
  EXPECT_FALSE(off.GetBool("create"));

  auto bad = newFlags();
  bad.DefineBool("create", "create it first");
  auto result = bad.Parse({"-create=yes"});
  EXPECT_EQ(result.outcome, FlagSet::Outcome::kError);
  EXPECT_EQ(result.error, "invalid boolean value \"yes\" for -create: parse error");
  // A boolean shows no type word in Usage, and name order puts -create between -addr and -dataDir.
  EXPECT_NE(bad.Usage().find("  -create\n    \tcreate it first\n  -dataDir"), std::string::npos);
}

TEST(FlagSet, UsageListsFlagsInNameOrder) {
  // Each flag shows its type word and an indented help line; the default is quoted only when it is
  // not empty, as -static shows.
  EXPECT_EQ(newFlags().Usage(),
            "Usage of prog:\n"
            "  -addr string\n    \thttp listen address (default \":8095\")\n"
            "  -dataDir string\n    \tdata directory (default \"data\")\n"
            "  -static string\n    \toptional path\n");
}

}  // namespace
}  // namespace nimbo::explorer
