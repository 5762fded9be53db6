/*
 * Max uses a compare-and-swap loop that retries with the reloaded value until the counter is at
 * least `value`. ToJson reads every counter under its name.
 */
#include "index/tessel/stats.h"

namespace nimbo::tessel {

void Stats::Max(Stat stat, uint64_t value) {
  auto& counter = at(stat);
  uint64_t current = counter.load(std::memory_order_relaxed);
  while (current < value && !counter.compare_exchange_weak(current, value, std::memory_order_relaxed)) {
  }
}

boost::json::object Stats::ToJson() const {
  boost::json::object out;
  for (size_t i = 0; i < kStatNames.size(); ++i) {
    out[kStatNames[i]] = counters_[i].load(std::memory_order_relaxed);
  }
  return out;
}

}  // namespace nimbo::tessel
