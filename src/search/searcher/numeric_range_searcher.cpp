/*
 * Turns a numeric range into the prefix-coded terms that cover it. splitInt64Range cuts the
 * sortable-integer range into runs at growing shifts. candidateTerms expands each run into its
 * terms and keeps those the field holds, either by a per-term lookup or else by one
 * filterCandidateTerms walk. NewNumericRangeSearcher feeds the kept terms to a multi-term
 * searcher.
 */
#include "search/searcher/numeric_range_searcher.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "numeric/float_sortable.h"
#include "numeric/prefix_coded.h"
#include "search/searcher/disjunction_searcher.h"
#include "search/searcher/multi_term_searcher.h"

namespace nimbo::search {
namespace {

// Bits per shift step, so runs fall at shifts 0, 4, 8 and so on, at most 60.
constexpr unsigned kPrecisionStep = 4;

// The terms of `range`, kept when `contains` (if any) finds them. Every
// code at the range's shift between its ends is one value apart, so the
// values are stepped rather than the bytes.
Status appendRangeTerms(const termRange& range, index::FieldDictContains* contains,
                        std::vector<std::string>& out) {
  NIMBO_ASSIGN_OR_RETURN(const unsigned shift, numeric::PrefixCodedShift(range.startTerm));
  NIMBO_ASSIGN_OR_RETURN(const int64_t first, numeric::PrefixCodedInt64(range.startTerm));
  NIMBO_ASSIGN_OR_RETURN(const int64_t last, numeric::PrefixCodedInt64(range.endTerm));
  std::string term;
  // The value is stepped unsigned so the addition cannot overflow a signed integer. The break
  // follows the push, so the first value is always visited. Ends decoding to 32 and 64 at shift 4
  // give the terms for 32, 48 and 64.
  for (auto value = static_cast<uint64_t>(first);; value += uint64_t{1} << shift) {
    term.clear();
    numeric::AppendPrefixCodedInt64(term, static_cast<int64_t>(value), shift);
    bool keep = true;
    if (contains != nullptr) {
      NIMBO_ASSIGN_OR_RETURN(keep, contains->Contains(term));
    }
    if (keep) out.push_back(term);
    if (static_cast<int64_t>(value) >= last) break;
  }
  return {};
}

// Each candidate term that the field holds.
Result<std::vector<std::string>> candidateTerms(index::IndexReader& reader, const termRanges& ranges,
                                                std::string_view field) {
  // Terms are looked up one by one only when the reader offers it; otherwise every term is kept
  // here and filtered below.
  std::unique_ptr<index::FieldDictContains> contains;
  if (auto* containsReader = dynamic_cast<index::IndexReaderContains*>(&reader)) {
    NIMBO_ASSIGN_OR_RETURN(contains, containsReader->FieldDictContains(field));
  }
  std::vector<std::string> terms;
  Status enumerated;
  for (const termRange& range : ranges) {
    enumerated = appendRangeTerms(range, contains.get(), terms);
    if (!enumerated) break;
  }
  Status closed;
  // The lookup is closed only when it is also a FieldDict, and before either error is returned,
  // the enumeration's error first.
  if (auto* dict = dynamic_cast<index::FieldDict*>(contains.get())) closed = dict->Close();
  NIMBO_RETURN_IF_ERROR(enumerated);
  NIMBO_RETURN_IF_ERROR(closed);
  // The empty check matters: filterCandidateTerms reads the first and the last candidate.
  if (contains == nullptr && !terms.empty()) return filterCandidateTerms(reader, terms, field);
  return terms;
}

}  // namespace

termRanges splitInt64Range(int64_t min, int64_t max, unsigned precisionStep) {
  termRanges ranges;
  if (min > max) return ranges;
  const auto add = [&](int64_t lo, int64_t hi, unsigned shift) {
    // low has every bit below the shift set, so the run's end is the last value of its cell at
    // that shift.
    const uint64_t low = (uint64_t{1} << shift) - 1;
    ranges.push_back({numeric::MustNewPrefixCodedInt64(lo, shift),
                      numeric::MustNewPrefixCodedInt64(static_cast<int64_t>(static_cast<uint64_t>(hi) | low), shift)});
  };
  // Each pass emits the partial cells at both ends at this shift and moves the bounds inward to
  // whole cells of the next shift. With step 4, min 5 and max 40, shift 0 gives runs 5..15 and
  // 32..40 and bounds 16 and 16. At shift 4 the next bounds cross, so 16..31 goes out at shift 4.
  for (unsigned shift = 0;; shift += precisionStep) {
    if (shift + precisionStep >= 64) {
      add(min, max, shift);
      break;
    }
    // Unsigned arithmetic: the steps may wrap, which the checks below
    // catch by comparing the signed results.
    const uint64_t mask = ((uint64_t{1} << precisionStep) - 1) << shift;
    const uint64_t diff = uint64_t{1} << (shift + precisionStep);
    const auto umin = static_cast<uint64_t>(min);
    const auto umax = static_cast<uint64_t>(max);
    const bool hasLower = (umin & mask) != 0;
    const bool hasUpper = (umax & mask) != mask;
    const auto nextMin = static_cast<int64_t>((hasLower ? umin + diff : umin) & ~mask);
    const auto nextMax = static_cast<int64_t>((hasUpper ? umax - diff : umax) & ~mask);
    // When the bounds have crossed or a step has wrapped, the rest is emitted whole at this shift.
    if (nextMin > nextMax || nextMin < min || nextMax > max) {
      add(min, max, shift);
      break;
    }
    if (hasLower) add(min, static_cast<int64_t>(umin | mask), shift);
    if (hasUpper) add(static_cast<int64_t>(umax & ~mask), max, shift);
    min = nextMin;
    max = nextMax;
  }
  return ranges;
}

Result<std::vector<std::string>> filterCandidateTerms(index::IndexReader& reader,
                                                      const std::vector<std::string>& candidates,
                                                      std::string_view field) {
  // Candidates must be non-empty and ascending. The walk reads only their span, and `from` only
  // moves forward, so each dictionary term costs one binary search over the candidates not yet
  // passed.
  NIMBO_ASSIGN_OR_RETURN(auto dict, reader.FieldDictRange(field, candidates.front(), candidates.back()));
  std::vector<std::string> present;
  auto from = candidates.begin();
  for (dict->SeekToFirst(); dict->Valid() && from != candidates.end(); dict->Next()) {
    const std::string_view term = dict->entry().Term;
    from = std::lower_bound(from, candidates.end(), term,
                            [](const std::string& candidate, std::string_view t) { return candidate < t; });
    if (from != candidates.end() && *from == term) present.push_back(*from);
  }
  // The dictionary is closed whether or not the walk failed.
  Status walked = dict->status();
  Status closed = dict->Close();
  NIMBO_RETURN_IF_ERROR(walked);
  NIMBO_RETURN_IF_ERROR(closed);
  return present;
}

Result<std::unique_ptr<Searcher>> NewNumericRangeSearcher(index::IndexReader& reader, std::optional<double> min,
                                                          std::optional<double> max,
                                                          std::optional<bool> inclusiveMin,
                                                          std::optional<bool> inclusiveMax, std::string_view field,
                                                          double boost, const SearcherOptions& options) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  int64_t lo = numeric::Float64ToInt64(min.value_or(-kInfinity));
  int64_t hi = numeric::Float64ToInt64(max.value_or(kInfinity));
  // Exclusive ends move one sortable step inward, except at the integer limit, where the step
  // would overflow.
  if (!inclusiveMin.value_or(true) && lo != std::numeric_limits<int64_t>::max()) ++lo;
  if (!inclusiveMax.value_or(false) && hi != std::numeric_limits<int64_t>::min()) --hi;
  NIMBO_ASSIGN_OR_RETURN(const auto terms, candidateTerms(reader, splitInt64Range(lo, hi, kPrecisionStep), field));
  // The limit is checked here so that, past it, even an unscored search fails rather than being
  // folded in batches by NewMultiTermSearcher.
  if (const size_t limit = DisjunctionMaxClauseCount(); limit != 0 && terms.size() > limit) {
    return Fail(TooManyClausesError(field, terms.size(), limit));
  }
  return NewMultiTermSearcher(reader, terms, field, boost, options, true);
}

}  // namespace nimbo::search
