#pragma once
// A node of a searcher tree: produces the matching documents of its query
// as hits in ascending internal-ID (byte) order. Leaves read postings
// through an engine reader that the caller keeps open for the searcher's
// whole life; compound searchers own their children. A searcher serves one
// search on one thread.

#include <cstdint>
#include <string_view>

#include "search/document_match.h"
#include "search/search_context.h"
#include "util/error.h"

namespace nimbo::search {

class Searcher {
 public:
  virtual ~Searcher() = default;

  // The first match whose internal ID is >= `id`, or null when exhausted.
  // The hit comes from ctx.DocumentMatchPool and is the caller's until it
  // puts it back.
  virtual Result<DocumentMatch*> Advance(SearchContext& ctx, std::string_view id) = 0;
  // Releases the readers; the first error is returned.
  virtual Status Close() = 0;
  // Estimated number of matches (for a term: its document frequency).
  virtual uint64_t Count() const = 0;
  // How many hits this searcher and its children may hold at once.
  virtual int DocumentMatchPoolSize() const = 0;
  // Minimum number of clauses that must match (disjunctions); 0 elsewhere.
  virtual int Min() const = 0;
  // The next match in ascending internal-ID order, or null when exhausted.
  virtual Result<DocumentMatch*> Next(SearchContext& ctx) = 0;
  // The query normalisation factor, passed down to the scorers.
  virtual void SetQueryNorm(double norm) = 0;
  // Memory estimate in bytes.
  virtual uint64_t Size() const = 0;
  // Sum of squared weights, from which the query norm is computed.
  virtual double Weight() const = 0;
};

}  // namespace nimbo::search
