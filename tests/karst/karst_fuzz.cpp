// libFuzzer target: opens damaged files, reads everything in them, then
// writes to them (see fuzz_exercise.h for what one input does).
//
// Build (g++, see fuzz_trace_pc.cpp):
//   cmake -S . -B build-karst-fuzz -G Ninja -DNIMBO_FUZZ=ON && cmake --build build-karst-fuzz --target karst_fuzz
// Run:   mkdir corpus && build-karst-fuzz/tests/karst/karst_fuzz -max_total_time=600 corpus
// An input that crashes goes into tests/karst/fuzz_regressions/, which the
// unit tests replay.

#include "fuzz_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nimbo::karst::testing::ExerciseFile(data, size);
  return 0;
}
