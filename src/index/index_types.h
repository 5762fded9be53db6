#pragma once
// The process-wide table of index engines by name ("tessel", "quern"),
// filled by each engine's registration at start-up and only read afterwards.

#include <boost/json/object.hpp>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "index/analysis_queue.h"
#include "index/engine_index.h"
#include "util/error.h"

namespace nimbo::index {

// Builds an engine from the store name, the store configuration and the
// shared analysis queue (which outlives every engine). The engine is not
// opened yet.
using IndexTypeConstructor = std::function<Result<std::unique_ptr<Index>>(
    std::string_view storeName, const boost::json::object& config, AnalysisQueue& queue)>;

// Aborts on a second registration of the same name: that is a programming
// error, not a runtime condition.
void RegisterIndexType(std::string name, IndexTypeConstructor constructor);
// nullptr when no engine of that name is registered.
const IndexTypeConstructor* IndexTypeConstructorByName(std::string_view name);

}  // namespace nimbo::index
