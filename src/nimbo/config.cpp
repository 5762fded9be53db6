/*
 * Builds the process configuration once: registers the built-in analysis, highlight and index
 * components, creates the shared analysis queue, then publishes a diagnostic variable with the
 * boot time and the per-index statistics.
 */
#include "nimbo/config.h"

#include <chrono>

#include "analysis/builtins/register_builtins.h"
#include "index/tessel/tessel.h"
#include "nimbo/index_stats.h"
#include "search/highlight/register_highlight_components.h"
#include "util/diagnostic_vars.h"

namespace nimbo {
namespace {

constexpr int kAnalysisWorkers = 4;

Configuration& build() {
  const auto start = std::chrono::steady_clock::now();
  analysis::builtins::RegisterBuiltinComponents();
  search::RegisterHighlightComponents();
  tessel::RegisterTessel();
  // Never destroyed: workers and engines may still use the queue while
  // the process exits.
  static auto* queue = new index::AnalysisQueue(kAnalysisWorkers);
  // Static, so the returned reference stays valid for the life of the process; TokenMapDirectory
  // starts empty, which refuses every component file until it is set.
  static Configuration config{.TokenMapDirectory = {}, .AnalysisQueue = *queue};
  ProcessIndexStats();
  const auto bootDuration = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
  // Only the measured duration is captured; ProcessIndexStats is called again each time the lambda
  // runs, so the statistics are current.
  PublishVar("nimbo", [bootDuration] {
    return "{\"bootDuration\":" + std::to_string(bootDuration) +
           ",\"indexes\":" + ProcessIndexStats().String() + "}";
  });
  return config;
}

}  // namespace

Configuration& Config() {
  // A function-local static makes concurrent first callers wait for one single run of build().
  static Configuration& config = build();
  return config;
}

}  // namespace nimbo
