// The propagation macros: what reaches the caller, and what is left in
// scope.

#include "util/error.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace nimbo {
namespace {

Result<std::unique_ptr<std::string>> word(bool ok) {
  if (!ok) return Fail("no word", 7);
  return std::make_unique<std::string>("word");
}

Status check(bool ok) { return ok ? Status() : Fail("check failed"); }

// Every form of use: a declared value, an assigned one, a reference in place.
Result<std::string> sentence(bool first, bool second, bool checked) {
  NIMBO_RETURN_IF_ERROR(check(checked));
  NIMBO_ASSIGN_OR_RETURN(auto owned, word(first));
  std::unique_ptr<std::string> assigned;
  NIMBO_ASSIGN_OR_RETURN(assigned, word(second));
  NIMBO_ASSIGN_OR_RETURN(auto&& inPlace, word(true));
  return *owned + " " + *assigned + " " + *inPlace;
}

TEST(ErrorMacrosTest, ValuesFlowOnAndTheFirstErrorReturnsWhole) {
  EXPECT_EQ(sentence(true, true, true), "word word word");
  const struct {
    bool first, second, checked;
    const char* message;
    int code;
  } failures[] = {
      {true, true, false, "check failed", Error::kNoCode},
      {false, true, true, "no word", 7},
      {true, false, true, "no word", 7},
  };
  for (const auto& f : failures) {
    auto result = sentence(f.first, f.second, f.checked);
    ASSERT_FALSE(result) << f.message;
    EXPECT_EQ(result.error().message(), f.message);
    EXPECT_EQ(result.error().code(), f.code);
  }
}

}  // namespace
}  // namespace nimbo
