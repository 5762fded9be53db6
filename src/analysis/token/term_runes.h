#pragma once
// The code points of one term, for filters that rewrite terms code point by
// code point (normalizers, stemmers, folding). Terms of up to 64 code points
// are decoded into inline storage, so the common case allocates nothing, and
// writing back reuses the term's own bytes whenever the result fits.
//
// Invalid UTF-8: each byte that does not start a valid sequence decodes to
// U+FFFD, so every filter that rewrites code points replaces invalid bytes
// the same way. Filters that only compare or cut bytes pass them through.

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <span>
#include <string>
#include <string_view>

namespace nimbo::analysis::token {

// Code-point counting and cutting over bytes. An invalid byte counts as one
// code point and is kept as it is (these helpers never rewrite bytes).
size_t RuneLength(std::string_view bytes);  // length of the first code point; bytes not empty
size_t RuneCount(std::string_view bytes);
// Byte length of the first `n` code points (all bytes when there are fewer).
size_t RunePrefixBytes(std::string_view bytes, size_t n);

class TermRunes {
 public:
  using Storage = boost::container::small_vector<char32_t, 64>;

  TermRunes() = default;
  explicit TermRunes(std::string_view term) { Assign(term); }

  void Assign(std::string_view term);
  // Encodes the code points into `term`, reusing its bytes while they fit.
  void WriteTo(std::string& term) const;

  size_t size() const { return runes_.size(); }
  bool empty() const { return runes_.empty(); }
  char32_t operator[](size_t i) const { return runes_[i]; }
  char32_t& operator[](size_t i) { return runes_[i]; }
  char32_t back() const { return runes_.back(); }
  std::u32string_view view() const { return {runes_.data(), runes_.size()}; }
  std::span<const char32_t> span() const { return {runes_.data(), runes_.size()}; }
  Storage& storage() { return runes_; }

  bool EndsWith(std::u32string_view suffix) const { return view().ends_with(suffix); }
  bool StartsWith(std::u32string_view prefix) const { return view().starts_with(prefix); }
  // Drops the last `n` code points (all of them when there are fewer).
  void RemoveLast(size_t n) { runes_.resize(n >= runes_.size() ? 0 : runes_.size() - n); }
  void RemoveFirst(size_t n) { runes_.erase(runes_.begin(), runes_.begin() + std::min(n, runes_.size())); }
  void Erase(size_t at) { runes_.erase(runes_.begin() + at); }
  void Append(std::u32string_view more) { runes_.insert(runes_.end(), more.begin(), more.end()); }
  void push_back(char32_t rune) { runes_.push_back(rune); }

 private:
  Storage runes_;
};

}  // namespace nimbo::analysis::token
