// libFuzzer target: opens damaged files and reads everything in them. The
// input is either a whole file (metas with checksum 0 are not checked, so
// random metas get through) or, when it starts with 'E', a list of edits
// (offset: 2 bytes, value: 1 byte) applied to a small valid file built at
// start-up. Any read outside the file, crash or hang is a finding; errors
// are expected.
//
// Build (g++, see fuzz_trace_pc.cpp):
//   cmake -S . -B build-karst-fuzz -G Ninja -DNIMBO_FUZZ=ON && cmake --build build-karst-fuzz --target karst_fuzz
// Run:   mkdir corpus && build-karst-fuzz/tests/karst/karst_fuzz -max_total_time=600 corpus

#include <fmt/core.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "karst/checker.h"
#include "karst/db.h"

namespace nimbo::karst {
namespace {

std::string ScratchPath(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / fmt::format("karst-fuzz-{}", ::getpid());
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

std::string BuildBase() {
  std::string path = ScratchPath("base");
  std::filesystem::remove(path);
  {
    auto db = DB::Open(path, 0644, Options{.no_sync = true, .page_size = 1024});
    if (!db) std::abort();
    (void)(*db)->Update([](Tx& tx) -> Status {
      Bucket* a = *tx.CreateBucket("a");
      for (int i = 0; i < 120; ++i) NIMBO_RETURN_IF_ERROR(a->Put(fmt::format("k{:03}", i), std::string(i % 40, 'v')));
      NIMBO_RETURN_IF_ERROR(a->Put("big", std::string(2500, 'b')));
      Bucket* n = *a->CreateBucket("inline");
      NIMBO_RETURN_IF_ERROR(n->Put("x", "y"));
      return {};
    });
    (void)(*db)->Update([](Tx& tx) -> Status {
      for (int i = 0; i < 120; i += 4) NIMBO_RETURN_IF_ERROR(tx.Bucket("a")->Delete(fmt::format("k{:03}", i)));
      return {};
    });
  }
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Walk(Bucket& b, int depth) {
  Cursor c = b.Cursor();
  int steps = 0;
  for (c.SeekToFirst(); c.Valid() && steps < 10000; c.Next(), ++steps) {
    if (c.is_bucket() && depth < 4) {
      if (Bucket* child = b.Nested(c.key())) Walk(*child, depth + 1);
    }
  }
  steps = 0;
  for (c.SeekToLast(); c.Valid() && steps < 10000; c.Prev(), ++steps) {
  }
  c.Seek("k050");
  (void)b.Get("k061");
}

}  // namespace
}  // namespace nimbo::karst

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace nimbo::karst;
  static const std::string base = BuildBase();
  static const std::string path = ScratchPath("input");
  std::string file;
  if (size > 0 && data[0] == 'E') {
    file = base;
    for (size_t i = 1; i + 3 <= size; i += 3) {
      size_t offset = (size_t{data[i]} | size_t{data[i + 1]} << 8) * 2 % file.size();
      file[offset] = static_cast<char>(data[i + 2]);
    }
  } else {
    file.assign(reinterpret_cast<const char*>(data), size);
  }
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
  }
  auto db = DB::Open(path, 0644, Options{.read_only = true});
  if (!db) return 0;
  (void)(*db)->View([](Tx& tx) -> nimbo::Status {
    (void)Check(tx);
    return tx.ForEach([](std::string_view, Bucket& b) {
      Walk(b, 0);
      return nimbo::Status{};
    });
  });
  return 0;
}
