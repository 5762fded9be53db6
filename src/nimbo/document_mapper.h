#pragma once
// Turns a JSON value into a document through an index mapping.

#include <boost/json/fwd.hpp>
#include <memory>
#include <string_view>

#include "analysed/document.h"
#include "mapping/index_mapping.h"
#include "util/error.h"

namespace nimbo {

// A new document with `id`, filled from `data` by `mapping`.
Result<std::shared_ptr<const analysed::Document>> MapDocument(const mapping::IndexMapping* mapping,
                                                           std::string_view id,
                                                           const boost::json::value& data);

}  // namespace nimbo
