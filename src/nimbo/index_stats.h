#pragma once
// Per-index statistics and the process-wide table that publishes them under
// the diagnostic variable "nimbo".

#include <atomic>
#include <boost/json/object.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>

namespace nimbo {

class JsonWriter;

// Counters of one index. The search counters are updated atomically by
// concurrent searches.
class IndexStat {
 public:
  // `engineStats` renders the engine's own statistics map; it is called
  // only while the stat is registered, that is while the index is open.
  explicit IndexStat(std::function<boost::json::object()> engineStats)
      : engineStats_(std::move(engineStats)) {}

  std::atomic<uint64_t> searches{0};
  std::atomic<uint64_t> searchTime{0};  // nanoseconds

  // {"index":{...},"search_time":N,"searches":N}
  boost::json::object StatsMap() const;

 private:
  std::function<boost::json::object()> engineStats_;
};

// Index name to statistics, under its own reader-writer lock.
class IndexStats {
 public:
  void Register(const std::string& name, std::shared_ptr<IndexStat> stat);
  // Removes the entry of `name` only while it is `stat`, so an index never
  // removes the statistics of another index registered under its name.
  void UnRegister(const std::string& name, const IndexStat* stat);
  // The JSON object of every registered index's statistics map, keys sorted.
  std::string String() const;

 private:
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::shared_ptr<IndexStat>> stats_;
};

// The one table of the process.
IndexStats& ProcessIndexStats();

}  // namespace nimbo
