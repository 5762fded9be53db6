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
#include "weft/fst.h"
#include "weft/fst_iterator.h"
#include "weft/weft_errors.h"

namespace nimbo::weft::testing {

inline std::vector<uint8_t> BuildBytes(const std::map<std::string, uint64_t>& keys, const BuilderOpts& opts = {}) {
  std::vector<uint8_t> out;
  VectorSink w(&out);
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

// Everything the iterator yields from its first key; an error fails the
// test.
inline Pairs Drain(FSTIterator it) {
  Pairs out;
  for (it.SeekToFirst(); it.Valid(); it.Next()) out.emplace_back(std::string(it.key()), it.value());
  EXPECT_TRUE(it.status()) << it.status().error().message();
  return out;
}

}  // namespace nimbo::weft::testing
