// Inputs the fuzz target once crashed on (tests/karst/fuzz_regressions/,
// one file each, in the target's input form): each now runs to the end,
// with errors at most.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz_exercise.h"
#include "karst_test_util.h"

namespace nimbo::karst {
namespace {

TEST(KarstFuzzRegressions, EveryInputRunsToTheEnd) {
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KARST_FUZZ_REGRESSIONS)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::string bytes = testing::ReadFile(entry.path().string());
    testing::ExerciseFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace nimbo::karst
