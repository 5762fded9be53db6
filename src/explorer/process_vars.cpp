#include "explorer/process_vars.h"

#include <malloc.h>

#include "util/diagnostic_vars.h"
#include "util/json_writer.h"

namespace nimbo::explorer {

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
    const struct mallinfo2 info = ::mallinfo2();
    const uint64_t live = info.uordblks + info.hblkhd;
    const uint64_t reserved = info.arena + info.hblkhd;
    JsonWriter w;
    w.BeginObject()
        .Key("Alloc").Uint(live)
        .Key("HeapAlloc").Uint(live)
        .Key("HeapSys").Uint(reserved)
        .Key("Sys").Uint(reserved)
        .Key("NumGC").Uint(0)
        .Key("PauseTotalNs").Uint(0)
        .EndObject();
    return w.Take();
  });
}

}  // namespace nimbo::explorer
