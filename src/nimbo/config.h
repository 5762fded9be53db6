#pragma once
// The library's process-wide configuration and shared services, created on
// first use and never torn down.

#include <chrono>
#include <filesystem>
#include <string>

#include "index/analysis_queue.h"

namespace nimbo {

struct Configuration {
  std::string DefaultHighlighter = "html";
  std::string DefaultKVStore = "karst";
  std::string DefaultMemKVStore = "cairn";
  std::string DefaultIndexType = "tessel";
  // Searches slower than this are logged; zero turns the log off.
  std::chrono::nanoseconds SlowSearchLogThreshold{0};
  // The only directory whose files a mapping's analysis components may read
  // (a custom token map's "filename"); empty refuses every file. Set once at
  // start-up, before any index is opened or created.
  std::filesystem::path TokenMapDirectory;
  // Shared by every engine for document analysis.
  index::AnalysisQueue& AnalysisQueue;
};

// Initialises the library on the first call: the configuration, the
// analysis queue with its 4 workers, the statistics table and the
// diagnostic variable "nimbo".
Configuration& Config();

}  // namespace nimbo
