#pragma once
// Helpers shared by the FST tests: build an FST in memory and collect what
// an iterator yields.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "weft/builder.h"
#include "weft/errors.h"
#include "weft/fst.h"
#include "weft/fst_iterator.h"

namespace nimbo::weft::testing {

inline std::vector<uint8_t> BuildBytes(const std::map<std::string, uint64_t>& keys, const BuilderOpts& opts = {}) {
  std::vector<uint8_t> out;
  VectorWriter w(&out);
  auto b = Builder::New(&w, opts);
  EXPECT_TRUE(b.has_value());
  for (const auto& [k, v] : keys) EXPECT_TRUE((*b)->Insert(k, v).has_value()) << k;
  EXPECT_TRUE((*b)->Close().has_value());
  return out;
}

// The FST borrows `bytes`: a temporary would leave it dangling.
FST LoadOrDie(std::vector<uint8_t>&& bytes) = delete;
inline FST LoadOrDie(const std::vector<uint8_t>& bytes) {
  auto fst = FST::Load(bytes);
  EXPECT_TRUE(fst.has_value()) << fst.error().message();
  return std::move(*fst);
}

using Pairs = std::vector<std::pair<std::string, uint64_t>>;

// Everything the iterator produced (or an empty list when creating it hit
// an empty range); stops early when an error other than the end shows up.
inline Pairs Drain(Result<FSTIterator> it, size_t limit = SIZE_MAX) {
  Pairs out;
  if (!it) {
    EXPECT_TRUE(IsIteratorDone(it.error())) << it.error().message();
    return out;
  }
  for (;;) {
    auto [k, v] = it->Current();
    out.emplace_back(std::string(k), v);
    if (out.size() >= limit) break;
    auto s = it->Next();
    if (!s) {
      EXPECT_TRUE(IsIteratorDone(s.error())) << s.error().message();
      break;
    }
  }
  return out;
}

}  // namespace nimbo::weft::testing
