#pragma once
// The highlighter: picks the best fragments of a stored field for a hit and
// writes them with the hit's matched terms marked. One class serves every
// registered highlighter; they differ in the fragmenter, the formatter and
// the separator they are built with.
//
// Immutable once built and safe for concurrent use; each calling thread
// brings its own HighlightScratch.

#include <boost/json/object.hpp>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "analysed/document.h"
#include "registry/cache.h"
#include "search/document_match.h"
#include "search/highlight/fragment.h"
#include "search/highlight/fragment_formatter.h"
#include "search/highlight/fragmenter.h"
#include "search/highlight/term_location.h"
#include "util/error.h"

namespace nimbo::search {

// Working storage of BestFragmentsInField, kept by a caller that highlights
// many hits so that its buffers are not made again for each.
struct HighlightScratch {
  TermLocations locations;
  std::vector<Fragment> fragments;
  std::vector<size_t> byScore;
  std::vector<size_t> accepted;
};

class Highlighter {
 public:
  static constexpr std::string_view kComponentNoun = "highlighter";
  static constexpr std::string_view kDefaultSeparator = "…";

  Highlighter(std::shared_ptr<const search::Fragmenter> fragmenter,
              std::shared_ptr<const search::FragmentFormatter> formatter, std::string separator)
      : fragmenter_(std::move(fragmenter)), formatter_(std::move(formatter)), separator_(std::move(separator)) {}

  // A highlighter of the fragmenter and formatter of those names, resolved
  // through `cache`.
  static Result<std::shared_ptr<const Highlighter>> Build(std::string_view fragmenter, std::string_view formatter,
                                                          std::string separator, registry::Cache& cache);
  // "fragmenter" and "formatter" (required names), "separator" (default
  // kDefaultSeparator).
  static Result<std::shared_ptr<const Highlighter>> FromConfig(const boost::json::object& config,
                                                               registry::Cache& cache);

  // Up to `num` formatted fragments of the values of `field` in `document`,
  // the best first: fragments are ranked by score, ties going to the
  // earlier fragment (in field order, then text order), and one that
  // overlaps a fragment already taken is passed over. A fragment that does
  // not reach the start or the end of its text carries the separator on
  // that side. When there is at least one, they replace the hit's
  // fragments of `field`. The span views those and stays valid until the
  // hit's fragments change.
  std::span<const std::string> BestFragmentsInField(DocumentMatch& hit, const analysed::Document& document,
                                                    std::string_view field, size_t num,
                                                    HighlightScratch& scratch) const;
  std::span<const std::string> BestFragmentsInField(DocumentMatch& hit, const analysed::Document& document,
                                                    std::string_view field, size_t num) const;
  // The best fragment, or the empty string when there is none.
  std::string BestFragmentInField(DocumentMatch& hit, const analysed::Document& document,
                                  std::string_view field) const;

  const search::Fragmenter& Fragmenter() const { return *fragmenter_; }
  const search::FragmentFormatter& FragmentFormatter() const { return *formatter_; }
  std::string_view Separator() const { return separator_; }

 private:
  const std::shared_ptr<const search::Fragmenter> fragmenter_;
  const std::shared_ptr<const search::FragmentFormatter> formatter_;
  const std::string separator_;
};

}  // namespace nimbo::search
