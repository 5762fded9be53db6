/*
 * Builds highlighters from named components and picks, scores and formats fragments for a hit.
 * BestFragmentsInField orders the hit's term locations into the scratch and has the fragmenter cut
 * every text value of the field. It then scores each cut, keeps the best non-overlapping ones,
 * formats them and stores them in the hit. All working buffers come from the HighlightScratch, so
 * the caller's scratch is rewritten on each call.
 */
#include "search/highlight/highlighter.h"

#include <fmt/core.h>

#include <algorithm>

#include "registry/config_value.h"
#include "search/highlight/fragment_scorer.h"

namespace nimbo::search {

Result<std::shared_ptr<const Highlighter>> Highlighter::Build(std::string_view fragmenter,
                                                              std::string_view formatter, std::string separator,
                                                              registry::Cache& cache) {
  // The fragmenter is resolved first; if that fails the formatter is never looked up.
  auto builtFragmenter = cache.Named<search::Fragmenter>(fragmenter);
  if (!builtFragmenter) {
    return Fail(fmt::format("error building fragmenter: {}", builtFragmenter.error().message()));
  }
  auto builtFormatter = cache.Named<search::FragmentFormatter>(formatter);
  if (!builtFormatter) {
    return Fail(fmt::format("error building fragment formatter: {}", builtFormatter.error().message()));
  }
  return std::make_shared<const Highlighter>(std::move(*builtFragmenter), std::move(*builtFormatter),
                                             std::move(separator));
}

Result<std::shared_ptr<const Highlighter>> Highlighter::FromConfig(const boost::json::object& config,
                                                                   registry::Cache& cache) {
  const auto fragmenter = registry::ConfigString(config, "fragmenter");
  if (!fragmenter) return Fail("must specify fragmenter");
  const auto formatter = registry::ConfigString(config, "formatter");
  if (!formatter) return Fail("must specify formatter");
  // An absent "separator" gives kDefaultSeparator, while an absent fragmenter or formatter fails
  // above.
  std::string separator(registry::ConfigString(config, "separator").value_or(kDefaultSeparator));
  return Build(*fragmenter, *formatter, std::move(separator), cache);
}

std::span<const std::string> Highlighter::BestFragmentsInField(DocumentMatch& hit, const analysed::Document& document,
                                                               std::string_view field, size_t num,
                                                               HighlightScratch& scratch) const {
  static const TermLocationMap kNoTerms;
  const auto located = hit.Locations.find(field);
  // A field with no matches still yields fragments, through an empty static map; they all score 0.
  const TermLocationMap& terms = located == hit.Locations.end() ? kNoTerms : located->second;
  OrderTermLocations(terms, scratch.locations);

  // Candidates from every value of the field, scored.
  const FragmentScorer scorer(terms);
  scratch.fragments.clear();
  // Kept small enough for the visitor to hold without allocating.
  struct Candidates {
    std::string_view field;
    HighlightScratch& scratch;
    const FragmentScorer& scorer;
  } candidates{field, scratch, scorer};
  document.VisitFields([this, &candidates](analysed::Field& value) {
    if (value.Name() != candidates.field) return;
    const auto* text = dynamic_cast<const analysed::TextValue*>(&value);
    if (text == nullptr) return;
    const std::span<const uint64_t> arrayPositions = value.ArrayPositions();
    std::vector<Fragment>& out = candidates.scratch.fragments;
    // Fragments from earlier values are already in out; only those this value appends get its
    // array positions and a score.
    const size_t first = out.size();
    // Only the locations of this value's array element go to the fragmenter.
    fragmenter_->Fragment(text->Text(), LocationsOfElement(candidates.scratch.locations, arrayPositions), out);
    for (size_t i = first; i < out.size(); ++i) {
      out[i].ArrayPositions = arrayPositions;
      candidates.scorer.Score(out[i]);
    }
  });

  // The best that overlap none better: highest score first, the earlier
  // fragment first among equals.
  const auto& fragments = scratch.fragments;
  scratch.byScore.resize(fragments.size());
  for (size_t i = 0; i < fragments.size(); ++i) scratch.byScore[i] = i;
  // The index tie-break keeps equal scores in the order fragments were produced. Example: scores
  // 1, 2, 2 at indices 0, 1, 2 sort as 1, 2, 0.
  std::sort(scratch.byScore.begin(), scratch.byScore.end(), [&](size_t a, size_t b) {
    return fragments[a].Score != fragments[b].Score ? fragments[a].Score > fragments[b].Score : a < b;
  });
  scratch.accepted.clear();
  for (size_t candidate : scratch.byScore) {
    // Greedy: a lower fragment is taken only if it overlaps none already taken, until num are
    // taken.
    if (scratch.accepted.size() >= num) break;
    const bool overlaps = std::any_of(scratch.accepted.begin(), scratch.accepted.end(),
                                      [&](size_t taken) { return fragments[taken].Overlaps(fragments[candidate]); });
    if (!overlaps) scratch.accepted.push_back(candidate);
  }
  // With nothing accepted, the hit's stored fragments are left as they were.
  if (scratch.accepted.empty()) return {};

  // Merging waits until the fragmenter has used the locations; the formatter expects them sorted
  // and merged.
  MergeOverlapping(scratch.locations);
  std::vector<std::string> formatted;
  formatted.reserve(scratch.accepted.size());
  for (size_t index : scratch.accepted) {
    const Fragment& fragment = fragments[index];
    std::string& out = formatted.emplace_back();
    // Example: a fragment of bytes 0 to 50 in an 80-byte text gets the separator only after it.
    if (fragment.Start != 0) out += separator_;
    formatter_->Format(fragment, scratch.locations, out);
    if (fragment.End != fragment.Orig.size()) out += separator_;
  }
  // Replaces any earlier fragments of the field; the returned span views the vector now owned by
  // the hit.
  auto& stored = hit.Fragments.insert_or_assign(std::string(field), std::move(formatted)).first->second;
  return stored;
}

std::span<const std::string> Highlighter::BestFragmentsInField(DocumentMatch& hit, const analysed::Document& document,
                                                               std::string_view field, size_t num) const {
  // A fresh scratch per call, so no buffer is reused between hits.
  HighlightScratch scratch;
  return BestFragmentsInField(hit, document, field, num, scratch);
}

std::string Highlighter::BestFragmentInField(DocumentMatch& hit, const analysed::Document& document,
                                             std::string_view field) const {
  const auto fragments = BestFragmentsInField(hit, document, field, 1);
  // Copies the first fragment out of the hit.
  return fragments.empty() ? std::string() : fragments.front();
}

}  // namespace nimbo::search
