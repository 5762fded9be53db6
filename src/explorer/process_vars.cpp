#include "explorer/process_vars.h"

#include <malloc.h>

#include <cstddef>
#include <cstdint>

#include "util/diagnostic_vars.h"
#include "util/json_writer.h"

// The programs link jemalloc (util/allocator_settings.cpp), which the C
// library's mallinfo2 knows nothing about; its own counters are asked for
// through mallctl when it is linked. Tests link the system allocator, where
// the symbol is absent and mallinfo2 counts.
extern "C" int mallctl(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t newlen)
    __attribute__((weak));

namespace nimbo::explorer {
namespace {

struct HeapFigures {
  uint64_t live = 0;      // bytes handed out and not freed
  uint64_t reserved = 0;  // bytes the allocator holds from the system
};

HeapFigures ReadHeap() {
  if (mallctl != nullptr) {
    // The statistics are a snapshot taken when the epoch advances.
    uint64_t epoch = 1;
    size_t epoch_size = sizeof(epoch);
    size_t allocated = 0;
    size_t mapped = 0;
    size_t size = sizeof(size_t);
    if (mallctl("epoch", &epoch, &epoch_size, &epoch, epoch_size) == 0 &&
        mallctl("stats.allocated", &allocated, &size, nullptr, 0) == 0 &&
        mallctl("stats.mapped", &mapped, &size, nullptr, 0) == 0) {
      return {allocated, mapped};
    }
  }
  const struct mallinfo2 info = ::mallinfo2();
  return {info.uordblks + info.hblkhd, info.arena + info.hblkhd};
}

}  // namespace

void PublishProcessVars(std::vector<std::string> args) {
  PublishVar("cmdline", [args = std::move(args)] {
    JsonWriter w;
    w.BeginArray();
    for (const auto& arg : args) w.String(arg);
    w.EndArray();
    return w.Take();
  });
  PublishVar("memstats", [] {
    // Live heap bytes as the allocator counts them. There is no collector,
    // so no pause time accumulates.
    const HeapFigures heap = ReadHeap();
    JsonWriter w;
    w.BeginObject()
        .Key("Alloc").Uint(heap.live)
        .Key("HeapAlloc").Uint(heap.live)
        .Key("HeapSys").Uint(heap.reserved)
        .Key("Sys").Uint(heap.reserved)
        .Key("NumGC").Uint(0)
        .Key("PauseTotalNs").Uint(0)
        .EndObject();
    return w.Take();
  });
}

}  // namespace nimbo::explorer
