#pragma once
// The component kind that writes a fragment with its matched terms marked.
// Formatters are immutable and safe for concurrent use.

#include <span>
#include <string>
#include <string_view>

#include "search/highlight/fragment.h"
#include "search/highlight/term_location.h"

namespace nimbo::search {

class FragmentFormatter {
 public:
  static constexpr std::string_view kComponentNoun = "fragment formatter";

  virtual ~FragmentFormatter() = default;

  // Appends the fragment's text to `out`, every location of `locations`
  // (sorted and merged, any array element) that lies inside it marked.
  virtual void Format(const Fragment& fragment, std::span<const TermLocation> locations, std::string& out) const = 0;
};

}  // namespace nimbo::search
