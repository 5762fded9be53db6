#pragma once
// Matches the documents holding a term of `field` that a regular
// expression matches from its first byte to its last: a multi-term
// searcher over those terms. More of them than the clause limit fail with
// the clause-limit error.

#include <memory>
#include <string_view>

#include "analysis/regexp/pattern.h"
#include "index/index_reader.h"
#include "search/searcher.h"
#include "search/searcher_options.h"
#include "util/error.h"

namespace nimbo::search {

// Lets an engine that matches expressions against its dictionary
// (index::IndexReaderRegexp) pick the terms; otherwise compiles `pattern`
// (its syntax error is returned) and takes the compiled path.
Result<std::unique_ptr<Searcher>> NewRegexpStringSearcher(index::IndexReader& reader, std::string_view pattern,
                                                          std::string_view field, double boost,
                                                          const SearcherOptions& options);

// Tests the field's terms with `pattern` here, walking only the terms that
// begin with its literal prefix; a pattern that is nothing but a literal
// searches for that one term.
Result<std::unique_ptr<Searcher>> NewRegexpSearcher(index::IndexReader& reader,
                                                    const analysis::regexp::Pattern& pattern,
                                                    std::string_view field, double boost,
                                                    const SearcherOptions& options);

}  // namespace nimbo::search
