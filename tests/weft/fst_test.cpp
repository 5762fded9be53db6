#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/weft/fst_test_util.h"
#include "weft/format.h"
#include "weft/regexp/regexp.h"

namespace nimbo::weft {
namespace {

using testing::BuildBytes;
using testing::Drain;
using testing::LoadOrDie;
using testing::Pairs;
using KeyMap = std::map<std::string, uint64_t>;

TEST(FstFormat, EmptyFstIsANonFinalRootOfThreeBytes) {
  auto bytes = BuildBytes({});
  const std::vector<uint8_t> expected = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // header
                                         0, 0, 0,                                         // root
                                         0, 0, 0, 0, 0, 0, 0, 0, 18, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(bytes, expected);
  FST fst = LoadOrDie(bytes);
  EXPECT_EQ(fst.Len(), 0u);
  EXPECT_EQ(fst.Version(), 1u);
  EXPECT_EQ(fst.Type(), 0u);
  EXPECT_EQ(*fst.Get(""), std::nullopt);
  EXPECT_EQ(*fst.Get("a"), std::nullopt);
  auto it = fst.Iterator("", "");
  it.SeekToFirst();
  EXPECT_FALSE(it.Valid());
  EXPECT_TRUE(it.status());
}

TEST(FstFormat, ThreeKeysRoundTripExactly) {
  const auto bytes = BuildBytes({{"a", 1}, {"ab", 2}, {"b", 0}});
  FST fst = LoadOrDie(bytes);
  EXPECT_EQ(fst.Len(), 3u);
  EXPECT_EQ(*fst.Get("a"), 1u);
  EXPECT_EQ(*fst.Get("ab"), 2u);
  EXPECT_EQ(*fst.Get("b"), 0u);
  EXPECT_EQ(*fst.Get(""), std::nullopt);
  EXPECT_EQ(*fst.Get("abc"), std::nullopt);
  EXPECT_EQ(*fst.GetMinKey(), "a");
  EXPECT_EQ(*fst.GetMaxKey(), "b");
  EXPECT_EQ(Drain(fst.Iterator("", "")), (Pairs{{"a", 1}, {"ab", 2}, {"b", 0}}));
}

TEST(FstFormat, StateWithEveryByteStoresCountOne) {
  KeyMap keys;
  for (int b = 0; b < 256; ++b) keys[std::string(1, static_cast<char>(b))] = b;
  auto bytes = BuildBytes(keys);
  // The root is the last state: header 0 (not final, count in its own byte),
  // then the count byte 1 just below it.
  const size_t root = bytes.size() - kFooterSizeV1 - 1;
  EXPECT_EQ(bytes[root], 0);
  EXPECT_EQ(bytes[root - 1], 1);
  FST fst = LoadOrDie(bytes);
  for (const auto& [k, v] : keys) EXPECT_EQ(*fst.Get(k), v);
  EXPECT_EQ(Drain(fst.Iterator("", "")).size(), 256u);
}

TEST(FstFormat, SingleTransitionInputsUseCommonCodesOrExplicitBytes) {
  // A one-key FST's root has a single transition: a common byte fits in the
  // header's low bits, an uncommon one sits in the byte just below it.
  {
    auto bytes = BuildBytes({{"t", 0}});
    const size_t root = bytes.size() - kFooterSizeV1 - 1;
    EXPECT_EQ(bytes[root], kOneTransition | kCommonCode['t']);
  }
  {
    auto bytes = BuildBytes({{"\x01", 0}});
    const size_t root = bytes.size() - kFooterSizeV1 - 1;
    EXPECT_EQ(bytes[root] & kOneTransition, kOneTransition);
    EXPECT_EQ(bytes[root] & kMaxNumTrans, 0);
    EXPECT_EQ(bytes[root - 1], 0x01);
    EXPECT_EQ(*LoadOrDie(bytes).Get("\x01"), 0u);
  }
}

TEST(FstFormat, ChainStatesTakeOneByteEach) {
  // "tea": the state on a points at the unwritten empty final state (delta
  // 0, one byte, pack sizes 0x10); the states on e and t point at the state
  // written just before them, so each is a lone header byte.
  auto bytes = BuildBytes({{"tea", 0}});
  const std::vector<uint8_t> states(bytes.begin() + kHeaderSize, bytes.end() - kFooterSizeV1);
  const std::vector<uint8_t> expected = {
      0, 0x10, static_cast<uint8_t>(kOneTransition | kCommonCode['a']),
      static_cast<uint8_t>(kOneTransition | kTransitionNext | kCommonCode['e']),
      static_cast<uint8_t>(kOneTransition | kTransitionNext | kCommonCode['t'])};
  EXPECT_EQ(states, expected);
}

TEST(FstBuilder, RefusesKeysOutOfOrderAndDuplicates) {
  std::vector<uint8_t> out;
  VectorSink w(&out);
  auto b = *Builder::New(&w);
  ASSERT_TRUE(b->Insert("c", 1));
  auto err = b->Insert("b", 2);
  ASSERT_FALSE(err);
  EXPECT_TRUE(IsOutOfOrder(err.error()));
  EXPECT_EQ(err.error().message(), "values not inserted in lexicographic order");
  EXPECT_FALSE(b->Insert("c", 3));
  EXPECT_FALSE(b->Insert("", 3));
  ASSERT_TRUE(b->Insert("d", 4));
  ASSERT_TRUE(b->Close());
  FST fst = LoadOrDie(out);
  EXPECT_EQ(fst.Len(), 2u);
  EXPECT_EQ(Drain(fst.Iterator("", "")), (Pairs{{"c", 1}, {"d", 4}}));
}

TEST(FstBuilder, UnknownEncoderVersionIsRefused) {
  std::vector<uint8_t> out;
  VectorSink w(&out);
  auto b = Builder::New(&w, BuilderOpts{.Encoder = 2});
  ASSERT_FALSE(b);
  EXPECT_EQ(b.error().message(), "no encoder for version 2 registered");
}

TEST(FstBuilder, ResetReusesTheBuilderForIdenticalOutput) {
  KeyMap keys = {{"apple", 3}, {"apply", 7}, {"banana", 1}, {"band", 9}};
  std::vector<uint8_t> first, second;
  VectorSink w1(&first), w2(&second);
  auto b = *Builder::New(&w1);
  for (const auto& [k, v] : keys) ASSERT_TRUE(b->Insert(k, v));
  ASSERT_TRUE(b->Close());
  // Closed until Reset, and the closed output stays as it was.
  EXPECT_EQ(b->Insert("cherry", 2).error().message(), "Insert after Close without Reset");
  EXPECT_EQ(b->Close().error().message(), "Close called twice without Reset");
  ASSERT_TRUE(b->Reset(&w2));
  for (const auto& [k, v] : keys) ASSERT_TRUE(b->Insert(k, v));
  ASSERT_TRUE(b->Close());
  EXPECT_EQ(first, second);
  EXPECT_EQ(first, BuildBytes(keys));
}

class FailingWriter final : public ByteSink {
 public:
  explicit FailingWriter(size_t accept) : accept_(accept) {}
  Result<size_t> Write(std::span<const uint8_t> bytes) override {
    if (mode_short_) return std::min(bytes.size(), accept_);
    if (written_ + bytes.size() > accept_) return Fail("disk full");
    written_ += bytes.size();
    return bytes.size();
  }
  bool mode_short_ = false;

 private:
  size_t accept_;
  size_t written_ = 0;
};

TEST(FstBuilder, WriteErrorsSurface) {
  {
    // Large enough a buffer of its own so that the header write reaches it.
    FailingWriter under(3);
    under.mode_short_ = true;
    BufferedSink big(&under, 4096);
    auto b = *Builder::New(&big);
    EXPECT_FALSE(b->Close());
  }
  {
    FailingWriter under(100);
    auto b = *Builder::New(&under);
    Status s;
    for (int i = 0; i < 1000 && s; ++i) s = b->Insert(std::to_string(10000 + i), i);
    if (s) s = b->Close();
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().message(), "disk full");
  }
}

TEST(FstLoad, RejectsShortDataAndUnknownVersions) {
  std::vector<uint8_t> tiny(10, 0);
  EXPECT_EQ(FST::Load(tiny).error().message(), "invalid header < 16 bytes");
  auto bytes = BuildBytes({{"a", 1}});
  bytes[0] = 7;
  EXPECT_EQ(FST::Load(bytes).error().message(), "no decoder for version 7 registered");
  std::vector<uint8_t> header_only = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(FST::Load(header_only));
}

TEST(FstLoad, CloseReleasesBackingStorageOnce) {
  auto bytes = BuildBytes({{"a", 1}});
  int closed = 0;
  {
    auto fst = *FST::Load(bytes, [&] { ++closed; });
    FST moved = std::move(fst);
    moved.Close();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(moved.Len(), 0u);
  }
  EXPECT_EQ(closed, 1);
}

TEST(FstIterator, RangeAndSeek) {
  const auto bytes = BuildBytes({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}});
  FST fst = LoadOrDie(bytes);
  EXPECT_EQ(Drain(fst.Iterator("b", "d")), (Pairs{{"b", 2}, {"c", 3}}));
  EXPECT_EQ(Drain(fst.Iterator("bb", "")), (Pairs{{"c", 3}, {"d", 4}}));
  EXPECT_EQ(Drain(fst.Iterator("d", "d")), Pairs{});
  EXPECT_EQ(Drain(fst.Iterator("c", "b")), Pairs{});

  auto it = fst.Iterator("", "");
  EXPECT_FALSE(it.Valid());  // until positioned
  it.Seek("bz");
  ASSERT_TRUE(it.Valid());
  EXPECT_EQ(it.key(), "c");
  it.Seek("a");
  ASSERT_TRUE(it.Valid());
  EXPECT_EQ(it.key(), "a");
  // Seeking to the key the iterator stands on (a view of its own buffer).
  it.Next();
  ASSERT_TRUE(it.Valid());
  it.Seek(it.key());
  ASSERT_TRUE(it.Valid());
  EXPECT_EQ(it.key(), "b");
  EXPECT_EQ(it.value(), 2u);
  // Seeking past the last key, or moving past it, is the end, not an error.
  it.Seek("e");
  EXPECT_FALSE(it.Valid());
  EXPECT_TRUE(it.status());
  it.Seek("d");
  ASSERT_TRUE(it.Valid());
  it.Next();
  EXPECT_FALSE(it.Valid());
  EXPECT_TRUE(it.status());

  // Seeking is clamped to the range; the end is never yielded.
  auto ranged = fst.Iterator("b", "d");
  ranged.Seek("a");
  ASSERT_TRUE(ranged.Valid());
  EXPECT_EQ(ranged.key(), "b");
  ranged.Seek("d");
  EXPECT_FALSE(ranged.Valid());
  EXPECT_TRUE(ranged.status());
  ranged.Seek("z");
  EXPECT_FALSE(ranged.Valid());
  EXPECT_TRUE(ranged.status());
}

TEST(FstIterator, CorruptStateEndsTheWalkWithAnErrorUntilReset) {
  // The first byte of the states area is the address by which the state on
  // 'a' of "tea" reaches the final state (see ChainStatesTakeOneByteEach):
  // point it outside the data.
  auto bytes = BuildBytes({{"tea", 0}});
  bytes[kHeaderSize] = 0x7f;
  FST fst = LoadOrDie(bytes);
  auto it = fst.Iterator("", "");
  it.SeekToFirst();
  EXPECT_FALSE(it.Valid());
  ASSERT_FALSE(it.status());
  EXPECT_TRUE(it.status().error().message().starts_with("invalid address")) << it.status().error().message();
  // The error is final: a later move does not clear it...
  it.Seek("t");
  EXPECT_FALSE(it.Valid());
  EXPECT_FALSE(it.status());
  // ...but a Reset starts over.
  const auto good_bytes = BuildBytes({{"tea", 5}});
  FST good = LoadOrDie(good_bytes);
  it.Reset(good, "", "", nullptr);
  EXPECT_FALSE(it.Valid());
  EXPECT_TRUE(it.status());
  it.SeekToFirst();
  ASSERT_TRUE(it.Valid());
  EXPECT_EQ(it.key(), "tea");
  EXPECT_EQ(it.value(), 5u);
}

// Every string of 16 letters 'a' and 'b' shares one chain of 16 states:
// a few dozen bytes spell 65536 keys, and a few hundred could spell 2^60.
// With the footer's count lowered, a walk that goes on past the count is
// walking damage: it stops with an error, from whichever seek.
TEST(FstIterator, WalkPastTheFootersKeyCountFails) {
  std::map<std::string, uint64_t> keys;
  for (uint32_t bits = 0; bits < (1u << 16); ++bits) {
    std::string key;
    for (int i = 15; i >= 0; --i) key.push_back((bits >> i & 1) != 0 ? 'b' : 'a');
    keys[key] = 0;
  }
  auto bytes = BuildBytes(keys);
  ASSERT_LT(bytes.size(), 200u);
  {
    FST fst = LoadOrDie(bytes);
    EXPECT_EQ(fst.Len(), keys.size());
    EXPECT_EQ(Drain(fst.Iterator("", "")).size(), keys.size());  // the true count passes
  }
  bytes[bytes.size() - 16] = 40;  // the footer's key count, little-endian
  for (size_t i = 1; i < 8; ++i) bytes[bytes.size() - 16 + i] = 0;
  FST fst = LoadOrDie(bytes);
  ASSERT_EQ(fst.Len(), 40u);
  for (const std::string_view from : {"", "abaa"}) {
    auto it = fst.Iterator("", "");
    size_t yielded = 0;
    for (it.Seek(from); it.Valid(); it.Next()) ++yielded;
    EXPECT_LE(yielded, 40u) << from;
    ASSERT_FALSE(it.status()) << from;
    EXPECT_EQ(it.status().error().message(), "walk passed more than the 40 keys the FST holds");
  }
  // Keys met but not matched count too: an automaton that can match
  // below every key yet matches none still ends.
  auto never = regexp::Regexp::New("[ab]*c");
  ASSERT_TRUE(never);
  auto it = fst.Search(*never, "", "");
  it.SeekToFirst();
  EXPECT_FALSE(it.Valid());
  ASSERT_FALSE(it.status());
}

TEST(FstIterator, EmptyKeyIsTheFirstKey) {
  const auto bytes = BuildBytes({{"", 42}, {"a", 1}});
  FST fst = LoadOrDie(bytes);
  EXPECT_EQ(*fst.Get(""), 42u);
  EXPECT_EQ(*fst.GetMinKey(), "");
  EXPECT_EQ(Drain(fst.Iterator("", "")), (Pairs{{"", 42}, {"a", 1}}));
  // Only the empty key with value 0: the root is the unwritten empty state.
  const auto only_bytes = BuildBytes({{"", 0}});
  FST only = LoadOrDie(only_bytes);
  EXPECT_EQ(only.root(), kEmptyAddr);
  EXPECT_EQ(*only.Get(""), 0u);
  EXPECT_EQ(Drain(only.Iterator("", "")), (Pairs{{"", 0}}));
}

// Random key sets shaped to hit the format's corners.
KeyMap RandomKeys(std::mt19937_64& rng, int shape) {
  KeyMap keys;
  std::uniform_int_distribution<int> count(0, 300);
  const int n = shape == 4 ? 1 : count(rng);
  std::string shared(std::uniform_int_distribution<int>(0, 300)(rng), 'p');
  for (int i = 0; i < n; ++i) {
    std::string k;
    int len = std::uniform_int_distribution<int>(0, shape == 2 ? 3 : 12)(rng);
    if (shape == 1) k = shared;
    for (int j = 0; j < len; ++j) {
      int r = std::uniform_int_distribution<int>(0, 9)(rng);
      uint8_t b = r == 0 ? 0x00 : r == 1 ? 0xFF : shape == 3 ? static_cast<uint8_t>(rng()) : "abcte/"[r % 6];
      k.push_back(static_cast<char>(b));
    }
    uint64_t v;
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
      case 0: v = 0; break;
      case 1: v = rng() % 1000; break;
      case 2: v = rng(); break;
      default: v = rng() >> (rng() % 64); break;
    }
    keys[k] = v;
  }
  return keys;
}

std::string RandomProbe(std::mt19937_64& rng, const KeyMap& keys) {
  if (!keys.empty() && rng() % 2 == 0) {
    auto it = keys.begin();
    std::advance(it, rng() % keys.size());
    std::string k = it->first;
    switch (rng() % 3) {
      case 0: if (!k.empty()) k.pop_back(); break;
      case 1: k.push_back(static_cast<char>(rng())); break;
      default: if (!k.empty()) k.back() = static_cast<char>(k.back() + 1); break;
    }
    return k;
  }
  std::string k;
  for (size_t i = rng() % 4; i > 0; --i) k.push_back("ab\x00\xff"[rng() % 4]);
  return k;
}

TEST(FstProperty, MatchesAnOrderedMap) {
  std::mt19937_64 rng(20261216);
  for (int round = 0; round < 150; ++round) {
    const int shape = round % 5;
    KeyMap keys = RandomKeys(rng, shape);
    BuilderOpts opts;
    if (round % 3 == 1) opts = BuilderOpts{.RegistryTableSize = 1, .RegistryMRUSize = 1};
    if (round % 3 == 2) opts = BuilderOpts{.RegistryTableSize = 7, .RegistryMRUSize = 4};
    auto bytes = BuildBytes(keys, opts);
    FST fst = LoadOrDie(bytes);
    ASSERT_EQ(fst.Len(), keys.size());
    for (const auto& [k, v] : keys) ASSERT_EQ(*fst.Get(k), v) << "round " << round;
    Pairs all(keys.begin(), keys.end());
    ASSERT_EQ(Drain(fst.Iterator("", "")), all) << "round " << round;
    if (!keys.empty()) {
      EXPECT_EQ(*fst.GetMinKey(), keys.begin()->first);
      EXPECT_EQ(*fst.GetMaxKey(), keys.rbegin()->first);
    }
    for (int probe = 0; probe < 20; ++probe) {
      std::string a = RandomProbe(rng, keys), b = RandomProbe(rng, keys);
      auto found = keys.find(a);
      ASSERT_EQ(*fst.Get(a), found == keys.end() ? std::nullopt : std::optional<uint64_t>(found->second));
      if (b < a) std::swap(a, b);
      Pairs expected(keys.lower_bound(a), b.empty() ? keys.end() : keys.lower_bound(b));
      ASSERT_EQ(Drain(fst.Iterator(a, b)), expected) << "round " << round;
      // Seek on an unbounded iterator lands on the first key not below a.
      auto it = fst.Iterator("", "");
      it.Seek(a);
      ASSERT_TRUE(it.status());
      auto lb = keys.lower_bound(a);
      if (lb == keys.end()) {
        ASSERT_FALSE(it.Valid());
      } else {
        ASSERT_TRUE(it.Valid());
        ASSERT_EQ(it.key(), lb->first);
        ASSERT_EQ(it.value(), lb->second);
      }
    }
  }
}

// The registry keeps chain states (one transition, not final) inside its
// cells and other states by their nodes. In a one-bucket registry every
// state meets every recent one: a state is shared only with an equal one,
// whichever way each is kept.
TEST(FstBuilder, RegistrySharesOnlyEqualStates) {
  const BuilderOpts one_bucket{.RegistryTableSize = 1, .RegistryMRUSize = 2};
  // The outputs sit on the transitions from the root, so that the states
  // below differ only where each case says.
  const std::vector<KeyMap> cases = {
      {{"ac", 5}, {"b", 7}, {"bc", 7}},  // a chain on c, then a final state on c
      {{"a", 5}, {"ac", 5}, {"bac", 7}},  // a final state on c, then a chain on c
      {{"a", 5}, {"ac", 3}, {"b", 6}, {"bc", 3}},  // final states on c with final outputs 2 and 3
  };
  for (const KeyMap& keys : cases) {
    for (const BuilderOpts& opts : {BuilderOpts{}, one_bucket}) {
      const auto bytes = BuildBytes(keys, opts);
      FST fst = LoadOrDie(bytes);
      EXPECT_EQ(Drain(fst.Iterator("", "")), Pairs(keys.begin(), keys.end())) << keys.begin()->first;
    }
  }
  // Equal chains are written once: two keys ending on the same chain take
  // less room than two ending on different chains of the same size.
  EXPECT_LT(BuildBytes({{"ac", 1}, {"bc", 2}}, one_bucket).size(), BuildBytes({{"ac", 1}, {"bd", 2}}, one_bucket).size());
}

// Enough keys that addresses and outputs need three and more bytes, and a
// small registry so that many equal states are written more than once.
TEST(FstProperty, LargeDictionaryRoundTrips) {
  std::mt19937_64 rng(5);
  KeyMap keys;
  while (keys.size() < 100000) {
    std::string k = std::to_string(rng() % 100000000);
    k += "abcdefgh"[rng() % 8];
    keys[k] = rng() >> (rng() % 64);
  }
  const auto bytes = BuildBytes(keys, BuilderOpts{.RegistryTableSize = 97, .RegistryMRUSize = 2});
  EXPECT_GT(bytes.size(), size_t{1} << 17);
  FST fst = LoadOrDie(bytes);
  ASSERT_EQ(fst.Len(), keys.size());
  for (const auto& [k, v] : keys) ASSERT_EQ(*fst.Get(k), v) << k;
  auto it = fst.Iterator("", "");
  it.SeekToFirst();
  for (const auto& [k, v] : keys) {
    ASSERT_TRUE(it.Valid());
    ASSERT_EQ(it.key(), k);
    ASSERT_EQ(it.value(), v);
    it.Next();
  }
  EXPECT_FALSE(it.Valid());
  EXPECT_TRUE(it.status());
}

TEST(FstAutomaton, TheFstWalksItsOwnStates) {
  const auto bytes = BuildBytes({{"ab", 1}, {"ac", 2}});
  FST fst = LoadOrDie(bytes);
  uint64_t s = fst.Start();
  s = fst.Accept(s, 'a');
  EXPECT_TRUE(fst.CanMatch(s));
  EXPECT_FALSE(fst.IsMatch(s));
  EXPECT_TRUE(fst.IsMatch(fst.Accept(s, 'c')));
  EXPECT_FALSE(fst.CanMatch(fst.Accept(s, 'd')));
  // Walking one FST with another keeps exactly the shared keys.
  const auto other_bytes = BuildBytes({{"ab", 7}, {"b", 8}});
  FST other = LoadOrDie(other_bytes);
  EXPECT_EQ(Drain(fst.Search(other, "", "")), (Pairs{{"ab", 1}}));
}

// Mutated FST bytes must give errors or finite walks, never crashes.
TEST(FstCorruption, MutatedBytesNeverCrashOrLoop) {
  std::mt19937_64 rng(7);
  for (int round = 0; round < 300; ++round) {
    KeyMap keys = RandomKeys(rng, round % 4);
    auto bytes = BuildBytes(keys);
    for (int m = std::uniform_int_distribution<int>(1, 4)(rng); m > 0; --m) {
      bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
    }
    auto fst = FST::Load(bytes);
    if (!fst) continue;
    for (const auto& [k, v] : keys) (void)fst->Get(k);
    (void)fst->GetMinKey();
    (void)fst->GetMaxKey();
    auto it = fst->Iterator("", "");
    size_t steps = 0;
    for (it.SeekToFirst(); it.Valid() && steps < 100000; it.Next()) ++steps;
    EXPECT_LT(steps, 100000u);
  }
}

}  // namespace
}  // namespace nimbo::weft
