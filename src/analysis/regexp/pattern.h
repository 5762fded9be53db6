#pragma once
// A compiled regular expression in RE2 syntax with leftmost-first matching,
// and the one definition of "all matches" that every analysis component
// uses: successive non-overlapping matches from left to right, where an
// empty match directly after the previous match is skipped and an empty
// match moves the search on by one character.
//
// Invalid UTF-8 in the text passes through: an invalid byte matches no
// character class and counts as one character when the search steps over
// it, so matching never fails and never reads outside the text.
//
// Immutable once compiled; copies share the compiled program. Safe for
// concurrent use.

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <string_view>

#include "util/error.h"

namespace nimbo::analysis::regexp {

class Pattern {
 public:
  // The error carries the compiler's message, e.g.
  // "error parsing regexp: missing ): (a".
  static Result<Pattern> Compile(std::string_view expr);

  // Calls visit(groups) for every match in order. groups[0] is the whole
  // match and groups[i] the i-th capturing group, for i < `groupCount`
  // (at most kMaxGroups); a group that did not take part is a null view.
  // The views borrow from `text` and stay valid as long as it does.
  template <typename Visit>
  void ForEachMatch(std::string_view text, int groupCount, Visit&& visit) const;
  // The same, for callers that only need the whole match.
  template <typename Visit>
  void ForEachMatch(std::string_view text, Visit&& visit) const {
    ForEachMatch(text, 1, [&](std::span<const std::string_view> groups) { visit(groups[0]); });
  }

  // True when the pattern matches anywhere in `text`.
  bool Contains(std::string_view text) const;

  const re2::RE2& Compiled() const { return *re_; }
  int CapturingGroups() const { return re_->NumberOfCapturingGroups(); }

  // Whole match plus capturing groups that a single search reports; more
  // groups than this are reported as null views.
  static constexpr int kMaxGroups = 32;

 private:
  explicit Pattern(std::shared_ptr<const re2::RE2> re) : re_(std::move(re)) {}

  // Byte length of the character at `pos` (1 for an invalid byte).
  static size_t charLength(std::string_view text, size_t pos);

  std::shared_ptr<const re2::RE2> re_;
};

template <typename Visit>
void Pattern::ForEachMatch(std::string_view text, int groupCount, Visit&& visit) const {
  const int n = std::clamp(groupCount, 1, kMaxGroups);
  std::array<re2::StringPiece, kMaxGroups> pieces;
  std::array<std::string_view, kMaxGroups> groups;
  const re2::StringPiece whole(text.data(), text.size());
  size_t pos = 0;
  // Where the previous match ended; none yet.
  size_t prevEnd = std::string_view::npos;
  while (pos <= text.size()) {
    if (!re_->Match(whole, pos, text.size(), re2::RE2::UNANCHORED, pieces.data(), n)) break;
    const size_t start = static_cast<size_t>(pieces[0].data() - text.data());
    const size_t end = start + pieces[0].size();
    bool accept = true;
    if (end == pos) {
      // An empty match right where the previous one ended is no new match.
      if (start == prevEnd) accept = false;
      pos += pos < text.size() ? charLength(text, pos) : 1;
    } else {
      pos = end;
    }
    prevEnd = end;
    if (!accept) continue;
    for (int i = 0; i < n; ++i) {
      groups[i] = pieces[i].data() == nullptr ? std::string_view()
                                              : std::string_view(pieces[i].data(), pieces[i].size());
    }
    visit(std::span<const std::string_view>(groups.data(), n));
  }
}

}  // namespace nimbo::analysis::regexp
