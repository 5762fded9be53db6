#pragma once
// What every searcher of one search is asked to build besides the matches.

#include <string>

namespace nimbo::search {

struct SearcherOptions {
  // Build a score explanation for every hit.
  bool Explain = false;
  // Record where each query term occurs in each hit.
  bool IncludeTermVectors = false;
  // "none" turns scoring off; any other value, including empty, scores.
  std::string Score;

  bool Scoring() const { return Score != "none"; }
};

}  // namespace nimbo::search
