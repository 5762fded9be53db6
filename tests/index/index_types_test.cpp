/*
 * Checks the index type registry: an unknown name finds no constructor, a registered one is found
 * by name, and registering a name a second time ends the process with a message that names it.
 */
#include "index/index_types.h"

#include <gtest/gtest.h>

namespace nimbo::index {
namespace {

TEST(IndexTypesDeathTest, LookupAndDuplicateRegistration) {
  EXPECT_EQ(IndexTypeConstructorByName("reg_engine"), nullptr);
  RegisterIndexType("reg_engine", [](std::string_view, const boost::json::object&, AnalysisQueue&)
                                      -> Result<std::unique_ptr<Index>> { return Fail("not built"); });
  const IndexTypeConstructor* constructor = IndexTypeConstructorByName("reg_engine");
  ASSERT_NE(constructor, nullptr);
  EXPECT_DEATH(RegisterIndexType("reg_engine", nullptr),
               "attempted to register duplicate index encoding named 'reg_engine'");
}

}  // namespace
}  // namespace nimbo::index
