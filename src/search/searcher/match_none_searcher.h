#pragma once
// No document at all. Holds nothing; the query layer recognises it (by
// type) to drop clauses that cannot match.

#include <memory>

#include "index/index_reader.h"
#include "search/searcher.h"

namespace nimbo::search {

class MatchNoneSearcher final : public Searcher {
 public:
  Result<DocumentMatch*> Advance(SearchContext&, std::string_view) override { return nullptr; }
  Status Close() override { return {}; }
  uint64_t Count() const override { return 0; }
  // Holds no hit, and adds nothing to a compound query's norm.
  int DocumentMatchPoolSize() const override { return 0; }
  int Min() const override { return 0; }
  Result<DocumentMatch*> Next(SearchContext&) override { return nullptr; }
  void SetQueryNorm(double) override {}
  uint64_t Size() const override { return sizeof(*this); }
  double Weight() const override { return 0; }
};

std::unique_ptr<Searcher> NewMatchNoneSearcher(index::IndexReader& reader);

}  // namespace nimbo::search
