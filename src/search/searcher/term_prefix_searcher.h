#pragma once
// Matches the documents holding a term of `field` that begins with
// `prefix`: a multi-term searcher over the field's terms with that prefix.
// More such terms than the clause limit fail with the clause-limit error.

#include <memory>
#include <string_view>

#include "index/index_reader.h"
#include "search/searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

Result<std::unique_ptr<Searcher>> NewTermPrefixSearcher(index::IndexReader& reader, std::string_view prefix,
                                                        std::string_view field, double boost,
                                                        const SearcherOptions& options);

}  // namespace nimbo::search
