#pragma once
// A character filter rewrites the bytes of a text before tokenizing.
// Implementations are immutable and shared by every task of an index.

#include <string_view>
#include <string>

namespace nimbo::analysis {

class CharFilter {
 public:
  // The noun of this kind of component in the registry's messages.
  static constexpr std::string_view kComponentNoun = "char filter";

  virtual ~CharFilter() = default;
  // Returns the filtered bytes; `input` is consumed so that a filter that
  // changes nothing can hand it back without copying.
  virtual std::string Filter(std::string input) const = 0;
};

}  // namespace nimbo::analysis
