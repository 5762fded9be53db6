#pragma once
// A small in-memory index for searcher tests, with the default mapping
// (standard analyser, term vectors on dynamic text fields), and a way to
// drain a searcher into plain records the tests compare.

#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/index_reader.h"
#include "nimbo/index_impl.h"
#include "search/document_match_pool.h"
#include "search/explanation.h"
#include "search/location.h"
#include "search/search_context.h"
#include "search/searcher.h"
#include "search/searcher_options.h"

namespace nimbo::search::testing {

class TestIndex {
 public:
  TestIndex();
  // With the mapping of this JSON form instead of the default one.
  explicit TestIndex(std::string_view mappingJson);
  ~TestIndex();

  // Indexes `json` under `id`; the next Reader() sees it.
  void Add(std::string_view id, std::string_view json);
  // Indexes (id, json) pairs in one batch.
  void AddBatch(const std::vector<std::pair<std::string, std::string>>& docs);
  // A reader of everything added so far; valid until the next Add.
  index::IndexReader& Reader();
  std::string InternalID(std::string_view id);

 private:
  std::unique_ptr<IndexImpl> index_;
  index::IndexReaderHandle reader_;
};

// A hit as a test sees it.
struct Hit {
  std::string id;
  std::string internalID;
  double score = 0;
  std::optional<Explanation> expl;
  FieldTermLocationMap locations;
};

// Runs one search: a pool sized for the searcher (and the one hit the
// caller holds) and a context over `reader`. Every hit taken is turned into a Hit (its locations completed)
// and put back into the pool, as a collector would.
class SearchRun {
 public:
  SearchRun(index::IndexReader& reader, Searcher& searcher);

  // Every remaining hit, by Next; fails the test when the pool had to
  // grow.
  std::vector<Hit> Drain();
  // The hit Advance(internal ID of `id`) answers, if any.
  std::optional<Hit> Advance(std::string_view internalID);
  std::optional<Hit> Next();

  DocumentMatchPool& Pool() { return pool_; }
  SearchContext& Context() { return ctx_; }

 private:
  std::optional<Hit> take(DocumentMatch* hit);

  index::IndexReader& reader_;
  Searcher& searcher_;
  DocumentMatchPool pool_;
  SearchContext ctx_;
  // Hits made beyond the pool's size: a searcher that drops hits without
  // returning them, or holds more than it reports, makes some.
  size_t overflows_ = 0;
};

// The searcher built, failing the test on an error.
std::unique_ptr<Searcher> Built(Result<std::unique_ptr<Searcher>> searcher);
// Every hit of a new search with `searcher`.
std::vector<Hit> Drain(index::IndexReader& reader, Searcher& searcher);

// Internal IDs follow the engine's own order, so tests compare sets.
std::set<std::string> IDs(const std::vector<Hit>& hits);
std::map<std::string, Hit> ByID(const std::vector<Hit>& hits);

// The internal ID right after `id` (the engine's are fixed-width
// big-endian numbers).
std::string Successor(std::string id);

// The scorer's formulas, written out independently for the expectations.
double Idf(double docTotal, double docTerm);
// What the engine delivers for a field of `length` tokens.
double Norm(int length);
// tf × norm × idf of one term in one document.
double FieldWeight(int freq, int length, double idf);

// Fails the test when some node's value is not its children's sum (for a
// "sum of:" node) or product (for a "product of:" node).
void ExpectExplanationAddsUp(const Explanation& e);

}  // namespace nimbo::search::testing
