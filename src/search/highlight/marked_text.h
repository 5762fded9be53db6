#pragma once
// The walk both formatters share: the fragment's text with `before` and
// `after` around each term location of the fragment's array element that
// lies wholly inside it. Locations that start before the end of the
// previous mark are skipped; the first one that ends past the fragment
// stops the walk. A location whose offsets do not fall on character
// boundaries is left unmarked, so that marks never split a character.

#include <span>
#include <string>
#include <string_view>

#include "search/highlight/fragment.h"
#include "search/highlight/term_location.h"

namespace nimbo::search {

// Appends a piece of the text, transformed as the output needs.
using AppendText = void (*)(std::string& out, std::string_view text);

void AppendMarked(const Fragment& fragment, std::span<const TermLocation> locations, std::string_view before,
                  std::string_view after, AppendText appendText, std::string& out);

}  // namespace nimbo::search
