#pragma once
// What the facade's search tests share: a small index in memory and
// searching it with a request written as JSON.

#include <boost/json/value.hpp>
#include <memory>
#include <string_view>

#include "nimbo/index_impl.h"
#include "util/error.h"

namespace nimbo {

// A new in-memory index of the tessel engine with `mapping` (JSON).
Result<std::unique_ptr<IndexImpl>> NewMemoryIndex(std::string_view mapping);

// Reads, validates and runs the search request `body`: the result's JSON,
// or the first error's text as a JSON string.
boost::json::value SearchAsJson(IndexImpl& index, std::string_view body);

}  // namespace nimbo
