#include "analysis/porter/porter_stemmer.h"

#include <algorithm>
#include <boost/container/small_vector.hpp>

#include "analysis/token/term_rewrite_filter.h"

namespace nimbo::analysis::porter {
namespace {

struct Rule {
  std::u32string_view suffix;
  std::u32string_view replacement;
};

// The word being stemmed, as code points (char32_t) or, for the common
// all-ASCII term, as its bytes (char); the rules only ever compare against
// and write ASCII letters. `end_` is one past its current last letter;
// `stem_` marks the end of the stem once a suffix has matched (the text the
// measure and vowel conditions look at).
template <typename Char>
class Stemmer {
 public:
  using Letters = boost::container::small_vector<Char, 64>;

  explicit Stemmer(Letters& word) : word_(word), end_(word.size()) { classify(0); }

  void Run() {
    step1a();
    step1b();
    step1c();
    step2();
    step3();
    step4();
    step5();
    word_.resize(end_);
  }

 private:
  bool consonant(size_t i) const { return consonant_[i]; }

  // Whether each letter from `from` on is a consonant. A letter's class
  // depends only on the letters before it, so rewriting the end of the word
  // only needs the new letters classified; a table rather than recursion
  // keeps long runs of y cheap.
  void classify(size_t from) {
    consonant_.resize(word_.size());
    for (size_t i = from; i < word_.size(); ++i) {
      switch (word_[i]) {
        case U'a': case U'e': case U'i': case U'o': case U'u': consonant_[i] = false; break;
        case U'y': consonant_[i] = i == 0 || !consonant_[i - 1]; break;
        default: consonant_[i] = true; break;
      }
    }
  }

  // m of [C](VC)^m[V] over word[0, stem_).
  int measure() const {
    int m = 0;
    size_t i = 0;
    while (i < stem_ && consonant(i)) ++i;
    while (i < stem_) {
      while (i < stem_ && !consonant(i)) ++i;
      if (i == stem_) break;
      ++m;
      while (i < stem_ && consonant(i)) ++i;
    }
    return m;
  }

  bool vowelInStem() const {
    for (size_t i = 0; i < stem_; ++i) {
      if (!consonant(i)) return true;
    }
    return false;
  }

  // *d: ends in a double consonant, at word[at - 1].
  bool doubleConsonant(size_t at) const {
    return at >= 2 && word_[at - 1] == word_[at - 2] && consonant(at - 1);
  }

  // *o: word[0, at) ends consonant-vowel-consonant, the last not w, x or y.
  bool cvc(size_t at) const {
    if (at < 3 || !consonant(at - 1) || consonant(at - 2) || !consonant(at - 3)) return false;
    const char32_t last = word_[at - 1];
    return last != U'w' && last != U'x' && last != U'y';
  }

  bool endsWith(std::u32string_view suffix) {
    // The last letter rules out most suffixes at once.
    if (suffix.size() > end_ || static_cast<char32_t>(word_[end_ - 1]) != suffix.back()) return false;
    for (size_t k = 0; k < suffix.size(); ++k) {
      if (static_cast<char32_t>(word_[end_ - suffix.size() + k]) != suffix[k]) return false;
    }
    stem_ = end_ - suffix.size();
    return true;
  }

  // Replaces the matched suffix (word[stem_, end_)) by `text`.
  void setTo(std::u32string_view text) {
    word_.resize(stem_);
    for (char32_t letter : text) word_.push_back(static_cast<Char>(letter));  // ASCII
    end_ = word_.size();
    classify(stem_);
  }

  // The longest rule whose suffix the word ends with is the only candidate.
  void applyFirstMatch(std::span<const Rule> rules, int minMeasure) {
    for (const Rule& rule : rules) {
      if (!endsWith(rule.suffix)) continue;
      if (measure() > minMeasure) setTo(rule.replacement);
      return;
    }
  }

  void step1a() {
    if (end_ == 0 || word_[end_ - 1] != U's') return;
    if (endsWith(U"sses")) setTo(U"ss");
    else if (endsWith(U"ies")) setTo(U"i");
    else if (end_ >= 2 && word_[end_ - 2] != U's') --end_;
  }

  void step1b() {
    if (endsWith(U"eed")) {
      if (measure() > 0) setTo(U"ee");
      return;
    }
    if (!(endsWith(U"ed") || endsWith(U"ing")) || !vowelInStem()) return;
    end_ = stem_;
    if (endsWith(U"at")) setTo(U"ate");
    else if (endsWith(U"bl")) setTo(U"ble");
    else if (endsWith(U"iz")) setTo(U"ize");
    else if (doubleConsonant(end_)) {
      const char32_t last = word_[end_ - 1];
      if (last != U'l' && last != U's' && last != U'z') --end_;
    } else {
      stem_ = end_;
      if (measure() == 1 && cvc(end_)) {
        setTo(U"e");
      }
    }
  }

  void step1c() {
    if (endsWith(U"y") && vowelInStem()) setTo(U"i");
  }

  void step2() {
    static constexpr Rule kRules[] = {
        {U"ational", U"ate"}, {U"tional", U"tion"}, {U"enci", U"ence"},   {U"anci", U"ance"},
        {U"izer", U"ize"},    {U"abli", U"able"},   {U"alli", U"al"},     {U"entli", U"ent"},
        {U"eli", U"e"},       {U"ousli", U"ous"},   {U"ization", U"ize"}, {U"ation", U"ate"},
        {U"ator", U"ate"},    {U"alism", U"al"},    {U"iveness", U"ive"}, {U"fulness", U"ful"},
        {U"ousness", U"ous"}, {U"aliti", U"al"},    {U"iviti", U"ive"},   {U"biliti", U"ble"},
    };
    applyFirstMatch(kRules, 0);
  }

  void step3() {
    static constexpr Rule kRules[] = {
        {U"icate", U"ic"}, {U"ative", U""}, {U"alize", U"al"}, {U"iciti", U"ic"},
        {U"ical", U"ic"},  {U"ful", U""},   {U"ness", U""},
    };
    applyFirstMatch(kRules, 0);
  }

  void step4() {
    static constexpr std::u32string_view kSuffixes[] = {
        U"al",  U"ance", U"ence", U"er",  U"ic",  U"able", U"ible", U"ant", U"ement", U"ment",
        U"ent", U"ion",  U"ou",   U"ism", U"ate", U"iti",  U"ous",  U"ive", U"ize",
    };
    // Of the suffixes that end the word, the longest one counts.
    std::u32string_view longest;
    for (std::u32string_view suffix : kSuffixes) {
      if (suffix.size() > longest.size() && endsWith(suffix)) longest = suffix;
    }
    if (longest.empty() || !endsWith(longest)) return;
    if (longest == U"ion" && (stem_ == 0 || (word_[stem_ - 1] != U's' && word_[stem_ - 1] != U't'))) return;
    if (measure() > 1) end_ = stem_;
  }

  void step5() {
    if (endsWith(U"e")) {
      const int m = measure();
      if (m > 1 || (m == 1 && !cvc(stem_))) end_ = stem_;
    }
    stem_ = end_;
    if (end_ > 0 && word_[end_ - 1] == U'l' && doubleConsonant(end_) && measure() > 1) --end_;
  }

  Letters& word_;
  boost::container::small_vector<bool, 64> consonant_;
  size_t end_;
  size_t stem_ = 0;
};

}  // namespace

void PorterStem(token::TermRunes& word) {
  if (word.size() <= 2) return;
  Stemmer<char32_t>(word.storage()).Run();
}

void PorterStemTerm(std::string& term) {
  const bool ascii = std::all_of(term.begin(), term.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    token::TermRunes runes(term);
    PorterStem(runes);
    runes.WriteTo(term);
    return;
  }
  if (term.size() <= 2) return;
  // ASCII terms are stemmed as bytes: no decoding, no encoding.
  Stemmer<char>::Letters letters(term.begin(), term.end());
  Stemmer<char>(letters).Run();
  term.assign(letters.begin(), letters.end());
}

void RegisterPorterStemmer() {
  token::RegisterTermRewriter(std::string(kPorterName), PorterStemTerm, token::KeywordPolicy::kHonour);
}

}  // namespace nimbo::analysis::porter
