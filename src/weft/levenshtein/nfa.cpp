#include "weft/levenshtein/nfa.h"

#include <algorithm>

namespace nimbo::weft::levenshtein {

namespace {

uint32_t AbsDiff(uint32_t a, uint32_t b) { return a > b ? a - b : b - a; }

// a implies b when whatever b can still reach, a reaches with no more
// edits. Only a state half-way through a swap can finish it, so a plain
// state implies a swapping one only with an edit to spare.
bool Implies(const NFAState& a, const NFAState& b) {
  const uint32_t reach = a.Distance + AbsDiff(a.Offset, b.Offset);
  if (!a.InTranspose && b.InTranspose) return b.Distance > reach;
  return b.Distance >= reach;
}

}  // namespace

void MultiState::Add(const NFAState& s) {
  for (const NFAState& e : states) {
    if (Implies(e, s)) return;
  }
  std::erase_if(states, [&](const NFAState& e) { return Implies(s, e); });
  states.push_back(s);
}

void LevenshteinNFA::Step(const NFAState& s, uint64_t chi, MultiState& out) const {
  const uint8_t k = max_distance_;
  const uint32_t o = s.Offset;
  const uint8_t d = s.Distance;
  if (d < k) {
    out.Add({o, static_cast<uint8_t>(d + 1), false});      // insertion
    out.Add({o + 1, static_cast<uint8_t>(d + 1), false});  // substitution
    for (uint32_t i = 1; i + d <= k; ++i) {
      if (chi >> i & 1) out.Add({o + i + 1, static_cast<uint8_t>(d + i), false});  // deletions
    }
    if (transpositions_ && (chi >> 1 & 1)) out.Add({o, static_cast<uint8_t>(d + 1), true});
  }
  if (chi & 1) out.Add({o + 1, d, false});
  if (s.InTranspose && (chi & 1)) out.Add({o + 2, d, false});
}

uint32_t LevenshteinNFA::Normalize(MultiState& ms) {
  if (ms.states.empty()) return 0;
  uint32_t min = UINT32_MAX;
  for (const NFAState& s : ms.states) min = std::min(min, s.Offset);
  for (NFAState& s : ms.states) s.Offset -= min;
  std::sort(ms.states.begin(), ms.states.end(), [](const NFAState& a, const NFAState& b) {
    if (a.Offset != b.Offset) return a.Offset < b.Offset;
    if (a.Distance != b.Distance) return a.Distance < b.Distance;
    return !a.InTranspose && b.InTranspose;
  });
  return min;
}

}  // namespace nimbo::weft::levenshtein
