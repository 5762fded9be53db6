// libFuzzer target for the FST reader, the builder and the regular-expression
// parser. The first input byte picks what the rest is fed to:
//   0: raw FST bytes: load, look up, iterate, search; every walk must end
//      with an error or a bounded number of steps.
//   1: a list of keys (split at 0x0A): built into an FST and compared with
//      a std::map.
//   2: a regular-expression pattern: parsed and compiled with small limits.
//
// With NIMBO_WEFT_SEED_DIR set, start-up first writes a few valid FSTs
// there as inputs of the first kind to seed the corpus.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "weft/builder.h"
#include "weft/fst.h"
#include "weft/fst_iterator.h"
#include "weft/levenshtein/levenshtein_automaton_builder.h"
#include "weft/regexp/compiler.h"
#include "weft/regexp/parser.h"
#include "weft/regexp/regexp.h"

namespace nimbo::weft {
namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Walks at most `budget` keys. Corrupt bytes may yield keys out of order;
// what matters is that every step returns, and that no walk yields more
// keys than the footer counts.
void Walk(FSTIterator it, size_t budget, uint64_t len) {
  size_t n = 0;
  for (it.SeekToFirst(); it.Valid() && n < budget; it.Next(), ++n) {
    (void)it.key();
    (void)it.value();
  }
  Check(n <= len);
}

void FuzzReader(std::span<const uint8_t> data) {
  auto fst = FST::Load(data);
  if (!fst) return;
  static const auto* kFuzzy = [] {
    auto b = levenshtein::LevenshteinAutomatonBuilder::New(1, true);
    return new levenshtein::DFA(*b->BuildDfa("ab", 1));
  }();
  static const auto* kRegexp = new regexp::Regexp(*regexp::Regexp::New("a.*[b-d]"));
  // Keys to probe: a few slices of the input itself.
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  for (size_t i = 0; i + 4 <= text.size() && i < 64; i += 4) {
    (void)fst->Get(text.substr(i, 4));
  }
  (void)fst->GetMinKey();
  (void)fst->GetMaxKey();
  Walk(fst->Iterator("", ""), 2000, fst->Len());
  Walk(fst->Iterator("a", "c"), 2000, fst->Len());
  Walk(fst->Search(*kFuzzy, "", ""), 2000, fst->Len());
  Walk(fst->Search(*kRegexp, "", ""), 2000, fst->Len());
  fst->Iterator("", "").Seek(text.substr(0, 3));
}

void FuzzBuilder(std::string_view text) {
  std::map<std::string, uint64_t> keys;
  uint64_t v = 0;
  for (size_t start = 0; start <= text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    keys[std::string(text.substr(start, end - start))] = v * 7919 % 1000;
    ++v;
    start = end + 1;
  }
  std::vector<uint8_t> bytes;
  VectorSink w(&bytes);
  auto b = Builder::New(&w, BuilderOpts{.RegistryTableSize = 3, .RegistryMRUSize = 2});
  for (const auto& [k, val] : keys) Check(b.has_value() && (*b)->Insert(k, val).has_value());
  Check((*b)->Close().has_value());
  auto fst = FST::Load(bytes);
  Check(fst.has_value() && fst->Len() == keys.size());
  for (const auto& [k, val] : keys) {
    auto got = fst->Get(k);
    Check(got && *got && **got == val);
  }
  auto it = fst->Iterator("", "");
  it.SeekToFirst();
  for (const auto& [k, val] : keys) {
    Check(it.Valid() && it.key() == k && it.value() == val);
    it.Next();
  }
  Check(!it.Valid() && it.status().has_value());
}

void FuzzRegexp(std::string_view pattern) {
  auto parsed = regexp::Parse(pattern);
  if (!parsed) return;
  // A small program keeps each run short; big ones only cost time.
  (void)regexp::Regexp::NewParsedWithLimit(pattern, **parsed, 100 * regexp::kInstSize);
}

// Valid FSTs as inputs of the first kind: a few keys, one state with every
// byte, and shared states spelling every string of 'a' and 'b' of a length.
void WriteSeeds(const std::string& dir) {
  std::filesystem::create_directories(dir);
  std::vector<std::map<std::string, uint64_t>> sets(3);
  sets[0] = {{"a", 1}, {"ab", 2}, {"abd", 300}, {"b", 0}, {"cab", 70000}};
  for (int b = 0; b < 256; ++b) sets[1][std::string(1, static_cast<char>(b))] = static_cast<uint64_t>(b);
  for (uint32_t bits = 0; bits < 256; ++bits) {
    std::string key;
    for (int i = 7; i >= 0; --i) key.push_back((bits >> i & 1) != 0 ? 'b' : 'a');
    sets[2][key] = 0;
  }
  for (size_t i = 0; i < sets.size(); ++i) {
    std::vector<uint8_t> bytes = {0};
    VectorSink w(&bytes);
    auto b = Builder::New(&w);
    Check(b.has_value());
    for (const auto& [k, v] : sets[i]) Check((*b)->Insert(k, v).has_value());
    Check((*b)->Close().has_value());
    std::ofstream(dir + "/seed" + std::to_string(i), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace
}  // namespace nimbo::weft

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("NIMBO_WEFT_SEED_DIR")) nimbo::weft::WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> rest(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
  switch (data[0] % 3) {
    case 0: nimbo::weft::FuzzReader(rest); break;
    case 1: nimbo::weft::FuzzBuilder(text); break;
    default: nimbo::weft::FuzzRegexp(text.substr(0, 200)); break;
  }
  return 0;
}
