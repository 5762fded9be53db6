#pragma once
// The facade of one index or alias: what the REST handlers use. Every
// operation that reaches an engine is safe for concurrent use and answers
// the index-closed error once the index is closed.

#include <boost/json/fwd.hpp>
#include <boost/json/object.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysed/document.h"
#include "index/engine_index.h"
#include "index/field_dict.h"
#include "mapping/index_mapping.h"
#include "nimbo/search_request.h"
#include "nimbo/search_result.h"
#include "search/call_context.h"
#include "util/error.h"

namespace nimbo {

class Batch;

class Index {
 public:
  virtual ~Index() = default;

  // Maps the JSON value into a document with that ID and indexes it,
  // replacing any document with the same ID.
  virtual Status IndexDocument(std::string_view id, const boost::json::value& data) = 0;
  // Indexes a document prepared by the caller.
  virtual Status IndexAdvanced(std::shared_ptr<const analysed::Document> document) = 0;
  virtual Status Delete(std::string_view id) = 0;
  virtual Status ApplyBatch(Batch& batch) = 0;

  // The stored document, or nullptr without error when there is none.
  virtual Result<std::unique_ptr<analysed::Document>> Document(std::string_view id) = 0;
  virtual Result<uint64_t> DocCount() = 0;
  virtual Result<std::vector<std::string>> Fields() = 0;
  // Dictionaries hold the index open (its read lock) until closed.
  virtual Result<std::unique_ptr<index::FieldDict>> FieldDict(std::string_view field) = 0;
  virtual Result<std::unique_ptr<index::FieldDict>> FieldDictRange(std::string_view field,
                                                                   std::string_view start,
                                                                   std::string_view end) = 0;
  virtual Result<std::unique_ptr<index::FieldDict>> FieldDictPrefix(std::string_view field,
                                                                    std::string_view prefix) = 0;

  virtual Result<std::optional<std::string>> GetInternal(std::string_view key) = 0;
  virtual Status SetInternal(std::string_view key, std::string_view value) = 0;
  virtual Status DeleteInternal(std::string_view key) = 0;

  // Runs the search on a consistent view of the index. The request is
  // borrowed for the call and by the result (which echoes it); a request
  // with "search_before" is turned around while the search runs, so it
  // must not serve two searches at once.
  virtual Result<SearchResult> Search(SearchRequest& request) = 0;
  virtual Result<SearchResult> SearchInContext(const search::CallContext& ctx, SearchRequest& request) = 0;

  virtual std::unique_ptr<Batch> NewBatch() = 0;
  virtual Status Close() = 0;

  // nullptr for an alias that does not hold exactly one index.
  virtual std::shared_ptr<const mapping::IndexMapping> Mapping() const = 0;
  // The engine itself; valid while the index is open.
  virtual Result<index::Index*> Advanced() = 0;
  virtual std::string Name() const = 0;
  virtual void SetName(std::string name) = 0;
  virtual boost::json::object StatsMap() const = 0;
};

}  // namespace nimbo
