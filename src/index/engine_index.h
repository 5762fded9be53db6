#pragma once
// The contract every index engine serves. An engine accepts writes and
// Reader() from many tasks at once; each reader is a point-in-time view.

#include <boost/json/object.hpp>
#include <memory>
#include <string>
#include <string_view>

#include "analysed/document.h"
#include "index/engine_batch.h"
#include "index/index_reader.h"
#include "util/error.h"

namespace nimbo::index {

class Index {
 public:
  virtual ~Index() = default;

  // Starts the engine on its configured path.
  virtual Status Open() = 0;
  // Stops background work and releases files.
  virtual Status Close() = 0;

  // Analyses the document and makes it replace any document with its ID.
  virtual Status Update(std::shared_ptr<const analysed::Document> document) = 0;
  // Removes the document; an unknown ID is not an error.
  virtual Status Delete(std::string_view id) = 0;
  // Applies every operation as one unit, then calls the batch's persisted
  // callback once the batch is durable.
  virtual Status Batch(index::Batch& batch) = 0;
  virtual Status SetInternal(std::string_view key, std::string_view value) = 0;
  virtual Status DeleteInternal(std::string_view key) = 0;

  // A point-in-time view, closed when the handle goes.
  virtual Result<IndexReaderHandle> Reader() = 0;

  // The engine's statistics, published with the diagnostic variables.
  virtual boost::json::object StatsMap() const = 0;
};

}  // namespace nimbo::index
