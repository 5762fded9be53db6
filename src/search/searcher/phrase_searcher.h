#pragma once
// Documents in which the phrase's terms stand next to each other, in
// order, in one field (and one array element): a conjunction of the
// positions' terms (each position one term or a disjunction of
// alternatives, read with locations), whose hits are kept when their
// occurrences line up. Scored as the conjunction. Owns the conjunction;
// the index reader must outlive it. One search, one thread.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_reader.h"
#include "search/searcher.h"
#include "search/searcher/phrase_matcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

class PhraseSearcher final : public Searcher {
 public:
  PhraseSearcher(std::unique_ptr<Searcher> mustSearcher, std::vector<std::vector<std::string>> terms);
  ~PhraseSearcher() override;

  Result<DocumentMatch*> Advance(SearchContext& ctx, std::string_view id) override;
  Status Close() override { return mustSearcher_->Close(); }
  uint64_t Count() const override { return mustSearcher_->Count(); }
  int DocumentMatchPoolSize() const override { return mustSearcher_->DocumentMatchPoolSize() + 1; }
  int Min() const override { return 0; }
  Result<DocumentMatch*> Next(SearchContext& ctx) override;
  void SetQueryNorm(double norm) override { mustSearcher_->SetQueryNorm(norm); }
  uint64_t Size() const override;
  double Weight() const override { return mustSearcher_->Weight(); }

 private:
  Status initSearchers(SearchContext& ctx);

  std::unique_ptr<Searcher> mustSearcher_;
  DocumentMatch* currMust_ = nullptr;
  PhraseMatcher matcher_;
  bool initialized_ = false;
};

// Each term is one position; an empty term is a gap.
Result<std::unique_ptr<Searcher>> NewPhraseSearcher(index::IndexReader& reader, const std::vector<std::string>& terms,
                                                    std::string_view field, const SearcherOptions& options);

// Each position lists its alternative terms; an empty list or a single
// empty term is a gap.
Result<std::unique_ptr<Searcher>> NewMultiPhraseSearcher(index::IndexReader& reader,
                                                         const std::vector<std::vector<std::string>>& terms,
                                                         std::string_view field, const SearcherOptions& options);

}  // namespace nimbo::search
