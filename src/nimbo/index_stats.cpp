/*
 * Renders one index's counters and engine statistics, and keeps the process-wide table from name
 * to stat under a reader-writer lock.
 */
#include "nimbo/index_stats.h"

#include <mutex>

#include "util/json_writer.h"

namespace nimbo {

boost::json::object IndexStat::StatsMap() const {
  boost::json::object out;
  // With no engine callback, "index" is an empty object.
  out["index"] = engineStats_ ? engineStats_() : boost::json::object();
  out["searches"] = searches.load(std::memory_order_relaxed);
  out["search_time"] = searchTime.load(std::memory_order_relaxed);
  return out;
}

void IndexStats::Register(const std::string& name, std::shared_ptr<IndexStat> stat) {
  std::unique_lock lock(mutex_);
  // A later registration under the same name replaces the earlier entry.
  stats_.insert_or_assign(name, std::move(stat));
}

void IndexStats::UnRegister(const std::string& name, const IndexStat* stat) {
  std::unique_lock lock(mutex_);
  auto it = stats_.find(name);
  if (it != stats_.end() && it->second.get() == stat) stats_.erase(it);
}

std::string IndexStats::String() const {
  std::shared_lock lock(mutex_);
  JsonWriter w;
  w.BeginObject();
  for (const auto& [name, stat] : stats_) w.Key(name).Value(stat->StatsMap());
  w.EndObject();
  return w.Take();
}

IndexStats& ProcessIndexStats() {
  // Function-local static, created on first use.
  static IndexStats instance;
  return instance;
}

}  // namespace nimbo
