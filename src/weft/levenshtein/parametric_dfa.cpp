/*
 * Builds a query-independent DFA once per maximum distance k, then instantiates it per query.
 * FromNFA explores shapes, which are normalized NFA multistates, stepping each on every
 * characteristic window of 2k+1 bits. It records a successor shape and offset shift for each pair,
 * and per shape the edits left with r characters remaining. BuildDfa numbers (shape, offset) pairs
 * as it reaches them and feeds each to Utf8DFABuilder. Shape 0 is empty and number 0 is dead,
 * while shape 1 at offset 0 is number 1, the start.
 */
#include "weft/levenshtein/parametric_dfa.h"

#include <fmt/core.h>
#include <openssl/evp.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include "util/utf8.h"
#include "weft/levenshtein/utf8_dfa_builder.h"

namespace nimbo::weft::levenshtein {

namespace {

constexpr int kCodeTooManyStates = 9121;

// Shapes are identified by the MD5 digest of their states as JSON.
std::string ShapeKey(const MultiState& ms) {
  // Normalize has already sorted the states, so equal sets give equal text and therefore equal
  // keys.
  std::string json = "[";
  for (size_t i = 0; i < ms.states.size(); ++i) {
    const NFAState& s = ms.states[i];
    if (i > 0) json += ',';
    json += fmt::format(R"({{"Offset":{},"Distance":{},"InTranspose":{}}})", s.Offset, s.Distance,
                        s.InTranspose ? "true" : "false");
  }
  json += ']';
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(json.data(), json.size(), digest, &len, EVP_md5(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), len);
}

// For each distinct query character (ascending), one bit per query
// position: bit j of word w is set when character 32w + j equals it. A
// trailing zero word lets a window read past the end.
struct Alphabet {
  std::vector<char32_t> chars;
  std::vector<std::vector<uint32_t>> vectors;

  // For query "abca" the characters are a, b and c. The vector of a has bits 0 and 3, and each
  // vector has (4 + 31) / 32 + 1 = 2 words.
  explicit Alphabet(const std::vector<char32_t>& query) {
    chars = query;
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    const size_t words = (query.size() + 31) / 32 + 1;
    vectors.assign(chars.size(), std::vector<uint32_t>(words, 0));
    for (size_t i = 0; i < query.size(); ++i) {
      size_t c = std::lower_bound(chars.begin(), chars.end(), query[i]) - chars.begin();
      vectors[c][i / 32] |= uint32_t{1} << (i % 32);
    }
  }

  // The `width` bits of character c's vector starting at position `offset`.
  static uint32_t Window(const std::vector<uint32_t>& v, uint32_t offset, uint32_t width) {
    const size_t w = offset / 32;
    const uint32_t b = offset % 32;
    uint64_t bits = w < v.size() ? v[w] >> b : 0;
    // A window crossing a word boundary takes the rest from the next word: offset 30 with width 5
    // reads bits 30-31 of word 0 and bits 0-2 of word 1. The b > 0 test avoids a shift by 32.
    if (b > 0 && w + 1 < v.size()) bits |= uint64_t{v[w + 1]} << (32 - b);
    return static_cast<uint32_t>(bits & ((uint64_t{1} << width) - 1));
  }
};

}  // namespace

Error ErrTooManyStates() {
  return Error(fmt::format("dfa contains more than {} states", kStateLimit), kCodeTooManyStates);
}

Result<ParametricDFA> ParametricDFA::FromNFA(const LevenshteinNFA& nfa) {
  ParametricDFA p;
  const uint8_t k = nfa.max_distance();
  p.maxDistance_ = k;
  p.diameter_ = 2u * k + 1;
  p.transitionStride_ = 1u << p.diameter_;
  const uint32_t window_mask = p.transitionStride_ - 1;

  std::vector<MultiState> shapes(2);
  shapes[1].states.push_back({0, 0, false});
  std::unordered_map<std::string, uint32_t> ids;
  ids.emplace(ShapeKey(shapes[0]), 0);
  ids.emplace(ShapeKey(shapes[1]), 1);

  MultiState next;
  for (size_t s = 0; s < shapes.size(); ++s) {
    for (uint32_t chi = 0; chi < p.transitionStride_; ++chi) {
      next.Clear();
      // Each NFA state reads the window shifted by its own offset, so bit 0 is the query character
      // at that state's position.
      for (const NFAState& st : shapes[s].states) nfa.Step(st, (chi >> st.Offset) & window_mask, next);
      // The shift becomes the transition's offset change. An empty set shifts by 0 and is shape 0.
      const uint32_t delta = LevenshteinNFA::Normalize(next);
      auto [it, inserted] = ids.try_emplace(ShapeKey(next), static_cast<uint32_t>(shapes.size()));
      if (inserted) {
        if (shapes.size() >= kStateLimit) return Fail(ErrTooManyStates());
        shapes.push_back(next);
      }
      // Entries are pushed in order of shape, then window, so shape s on window chi sits at s *
      // stride + chi.
      p.transitions_.push_back({it->second, delta});
    }
  }

  p.distance_.reserve(shapes.size() * p.diameter_);
  for (const MultiState& shape : shapes) {
    for (uint32_t r = 0; r < p.diameter_; ++r) {
      uint32_t best = k + 1u;
      for (const NFAState& st : shape.states) {
        // Edits spent plus the gap between the state's offset and the r remaining characters:
        // (offset 0, distance 1) with r = 2 gives 3. A result of k + 1 means out of reach.
        uint32_t d = st.Distance + (r > st.Offset ? r - st.Offset : st.Offset - r);
        best = std::min(best, d);
      }
      p.distance_.push_back(static_cast<uint8_t>(best));
    }
  }
  return p;
}

Result<DFA> ParametricDFA::BuildDfa(std::string_view query, uint8_t ed) const {
  std::vector<char32_t> chars;
  for (size_t i = 0; i < query.size();) {
    DecodedRune r = DecodeRune(query.substr(i));
    chars.push_back(r.rune);
    i += r.length;
  }
  const uint32_t query_len = static_cast<uint32_t>(chars.size());
  const Alphabet alphabet(chars);
  const size_t shapes = num_shapes();

  // Parametric states (shape, offset) get numbers in discovery order.
  std::vector<int32_t> numbers((size_t{query_len} + 1) * shapes, -1);
  std::vector<ParametricState> states;
  auto number = [&](uint32_t shape, uint32_t offset) -> Result<uint32_t> {
    if (offset > query_len) return Fail(fmt::format("parametric_dfa: buildDfa, err: offset {} past the query", offset));
    int32_t& n = numbers[size_t{offset} * shapes + shape];
    if (n < 0) {
      n = static_cast<int32_t>(states.size());
      states.push_back({shape, offset});
    }
    return static_cast<uint32_t>(n);
  };
  auto wrap = [](const Error& e) { return Fail(fmt::format("parametric_dfa: buildDfa, err: {}", e.message())); };
  (void)number(0, 0);
  (void)number(1, 0);

  Utf8DFABuilder builder(static_cast<uint32_t>(kStateLimit));
  for (size_t i = 0; i < states.size(); ++i) {
    if (i >= kStateLimit) return Fail(ErrTooManyStates());
    const auto [shape, offset] = states[i];  // a copy: `states` grows below
    auto successor = [&](uint32_t chi) -> Result<uint32_t> {
      const Transition& t = transitions_[size_t{shape} * transitionStride_ + chi];
      // The dead shape always goes to offset 0, so every dead successor is number 0.
      return number(t.destShapeID, t.destShapeID == 0 ? 0 : offset + t.deltaOffset);
    };
    // Window 0 gives the successor on a character equal to no query character in the window.
    NIMBO_ASSIGN_OR_RETURN(auto def, successor(0));
    Distance distance = Distance::Atleast(maxDistance_ + 1);
    const uint32_t remaining = query_len - offset;
    // The distance is known only when the query's end lies within the window; otherwise it is at
    // least k + 1. For k = 1 and a 5-character query, offset 4 leaves 1 to read and selects entry
    // 1 of the shape's row.
    if (shape != 0 && remaining < diameter_) {
      const uint8_t d = distance_[size_t{shape} * diameter_ + remaining];
      distance = d <= maxDistance_ ? Distance::Exact(d) : Distance::Atleast(d);
    }
    if (auto s = builder.AddState(static_cast<uint32_t>(i), def, distance); !s) return wrap(s.error());
    for (size_t c = 0; c < alphabet.chars.size(); ++c) {
      NIMBO_ASSIGN_OR_RETURN(auto to, successor(Alphabet::Window(alphabet.vectors[c], offset, diameter_)));
      if (auto s = builder.AddTransition(static_cast<uint32_t>(i), alphabet.chars[c], to); !s) {
        return wrap(s.error());
      }
    }
  }
  builder.SetInitialState(1);
  // `ed` may be below the maximum the tables were built for.
  auto dfa = builder.Build(ed);
  if (!dfa) return wrap(dfa.error());
  return dfa;
}

}  // namespace nimbo::weft::levenshtein
