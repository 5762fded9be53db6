#pragma once
// Reading and writing queries in the tests of this directory.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "analysis/builtins/register_builtins.h"
#include "search/query/parse_query.h"
#include "util/json_parse.h"
#include "util/json_writer.h"

namespace nimbo::search::testing {

// Query date-times and the mapping's analyzers come from the registry.
class QueryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { analysis::builtins::RegisterBuiltinComponents(); }
};

inline Result<std::unique_ptr<Query>> Parse(std::string_view json) {
  NIMBO_ASSIGN_OR_RETURN(auto value, ParseJson(json));
  return ParseQuery(value);
}

inline std::string Written(const Query& query) {
  JsonWriter w;
  query.WriteJson(w);
  return w.Take();
}

}  // namespace nimbo::search::testing
