#pragma once
// Registers the highlighters ("html", "ansi", "simple"), the fragmenter
// ("simple") and the fragment formatters ("html", "ansi") in the
// process-wide registry. Call at start-up before any search highlights;
// later calls do nothing, so tests may call it freely.

namespace nimbo::search {

void RegisterHighlightComponents();

}  // namespace nimbo::search
