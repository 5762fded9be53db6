#pragma once
// A query: a plain value parsed from its JSON form (ParseQuery), checked by
// Validate, written back as JSON when a request is echoed, and turned into
// a searcher tree against one index reader. Once built a query does not
// change; the setters below serve only code that builds queries (the
// query-string parser, the match query's leaves). A query may be read by
// any number of threads at once.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "search/searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo {
class JsonWriter;
}
namespace nimbo::index {
class IndexReader;
}
namespace nimbo::mapping {
class IndexMapping;
}

namespace nimbo::search {

class Query {
 public:
  virtual ~Query() = default;

  // The searcher tree of this query over `reader`, which the caller keeps
  // open for the searcher's life. `options` reach every searcher built
  // unchanged.
  virtual Result<std::unique_ptr<search::Searcher>> Searcher(index::IndexReader& reader,
                                                             const mapping::IndexMapping& mapping,
                                                             const SearcherOptions& options) const = 0;
  // The query's JSON form, members in their documented order.
  virtual void WriteJson(JsonWriter& w) const = 0;
  // Success for the query types that have nothing to check; the others
  // derive from ValidatableQuery.
  virtual Status Validate() const { return {}; }
};

// The query types whose JSON form can be wrong in ways decoding accepts
// (no terms, no bounds, too few clauses) check themselves here.
class ValidatableQuery : public Query {
 public:
  Status Validate() const override = 0;
};

// A query whose searcher takes a score multiplier. The boost is written
// back only when it was given; Boost() is 1 when it was not.
class BoostableQuery {
 public:
  virtual ~BoostableQuery() = default;

  void SetBoost(double boost) { boost_ = boost; }
  double Boost() const { return boost_.value_or(1.0); }

 protected:
  // "boost" when given.
  void WriteBoost(JsonWriter& w) const;
  // "boost" always, null when not given.
  void WriteBoostOrNull(JsonWriter& w) const;

  std::optional<double> boost_;
};

// A query on one field. An empty field means the mapping's default search
// field, except where a type says otherwise.
class FieldableQuery {
 public:
  virtual ~FieldableQuery() = default;

  void SetField(std::string field) { field_ = std::move(field); }
  const std::string& Field() const { return field_; }

 protected:
  // The field to search: this query's, else the mapping's default.
  std::string SearchField(const mapping::IndexMapping& mapping) const;
  // "field" when not empty.
  void WriteField(JsonWriter& w) const;

  std::string field_;
};

}  // namespace nimbo::search
