#pragma once
// The component kind that cuts a text into candidate fragments around the
// matched terms. Fragmenters are immutable and safe for concurrent use.

#include <span>
#include <string_view>
#include <vector>

#include "search/highlight/fragment.h"
#include "search/highlight/term_location.h"

namespace nimbo::search {

class Fragmenter {
 public:
  static constexpr std::string_view kComponentNoun = "fragmenter";

  virtual ~Fragmenter() = default;

  // Appends to `out` the fragments of `text` around `locations`, which are
  // the sorted occurrences inside this text (one array element). The
  // fragments borrow `text`; their array positions and scores are left for
  // the caller to fill.
  virtual void Fragment(std::string_view text, std::span<const TermLocation> locations,
                        std::vector<search::Fragment>& out) const = 0;
};

}  // namespace nimbo::search
