#pragma once
// What the fuzz target does with one input, shared with the test that
// replays the inputs it once crashed on.
//
// The input is either a whole file (metas with checksum 0 are not checked,
// so random metas get through) or, when it starts with 'E', a list of edits
// (offset: 2 bytes, value: 1 byte) applied to a small valid file built on
// first use. The file is opened read-only and read everywhere, then opened
// for writing: every bucket gets puts and deletes, nested buckets are made
// and deleted, top-level buckets are deleted, and what is left is read and
// checked. Errors are expected; a crash, a read outside the file or a hang
// is a finding.

#include <cstddef>
#include <cstdint>

namespace nimbo::karst::testing {

// Not thread-safe: every call uses the same scratch file.
void ExerciseFile(const uint8_t* data, size_t size);

}  // namespace nimbo::karst::testing
