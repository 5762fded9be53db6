#pragma once
// A token filter rewrites, drops or adds tokens. Implementations are
// immutable and shared by every task of an index.

#include "analysis/token.h"

namespace nimbo::analysis {

class TokenFilter {
 public:
  // The noun of this kind of component in the registry's messages.
  static constexpr std::string_view kComponentNoun = "token filter";

  virtual ~TokenFilter() = default;
  // Takes the stream by value: a filter may change it in place and return
  // it, or return a new one.
  virtual TokenStream Filter(TokenStream input) const = 0;
};

}  // namespace nimbo::analysis#include <string_view>

