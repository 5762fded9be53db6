#pragma once
// The output bound of the filters that emit one piece for every size of a
// configured range: "ngram" and "edge_ngram" (sizes in code points of a
// term) and "shingle" (sizes in tokens).
//
// Taken literally, a wide range makes their output grow with the square or
// the cube of the input: "ngram" from 1 to a million over a term of L code
// points is L³/6 code points of grams. These filters therefore take the
// sizes in ascending order only while the output they add for one unit of
// input (one term, one step of the shingle ring) stays within
// kSizeBudgetFactor units of output per unit of input; the larger sizes are
// left out. The output of a whole call is then at most kSizeBudgetFactor
// times its input, and whenever the whole range fits the result is exactly
// that of the full range. What always fits: "ngram" on terms of up to 37
// code points, "edge_ngram" on terms of up to 511, "shingle" up to size 22
// (from 1), and any ordinary range such as 1 to 20.

#include <cstdint>

namespace nimbo::analysis::token {

inline constexpr int64_t kSizeBudgetFactor = 256;

// The largest size h in [lo, hi] such that cost(lo) + … + cost(h) stays
// within `budget`; lo - 1 when cost(lo) alone exceeds it (and when lo > hi).
// `cost(n)` must be at least n for n >= 1 and non-negative, so the loop ends
// after at most about sqrt(2 · budget) sizes whatever the range.
template <typename Cost>
int64_t LargestSizeWithin(int64_t lo, int64_t hi, int64_t budget, Cost&& cost) {
  int64_t spent = 0;
  int64_t size = lo;
  for (; size <= hi; ++size) {
    spent += cost(size);
    if (spent > budget) break;
  }
  return size - 1;
}

}  // namespace nimbo::analysis::token
