#include "analysis/lang/ckb/sorani.h"

namespace nimbo::analysis::lang::ckb {
namespace {

// A suffix rule: applies when the word is longer than `longerThan` and ends
// with `suffix`; removes `remove` code points.
struct Rule {
  size_t longerThan;
  std::u32string_view suffix;
  size_t remove;
};

bool applies(const token::TermRunes& word, const Rule& rule) {
  return word.size() > rule.longerThan && word.EndsWith(rule.suffix);
}

// Applies the first rule that matches; true when one did.
bool applyFirst(token::TermRunes& word, std::span<const Rule> rules) {
  for (const Rule& rule : rules) {
    if (!applies(word, rule)) continue;
    word.RemoveLast(rule.remove);
    return true;
  }
  return false;
}

constexpr Rule kPostpositions[] = {
    {5, U"\u062F\u0627", 2},        // -da
    {4, U"\u0646\u0627", 1},        // -na
    {6, U"\u06D5\u0648\u06D5", 3},  // -ewe
};

constexpr Rule kPossessives[] = {
    {6, U"\u0645\u0627\u0646", 3},  // -man
    {6, U"\u06CC\u0627\u0646", 3},  // -yan
    {6, U"\u062A\u0627\u0646", 3},  // -tan
};

constexpr Rule kIndefiniteEzafe[] = {
    {6, U"\u06CE\u06A9\u06CC", 3},        // -êkî
    {7, U"\u06CC\u06D5\u06A9\u06CC", 4},  // -yekî
};

// Article and plural endings, most specific first; one at most applies.
constexpr Rule kEndings[] = {
    {5, U"\u06CE\u06A9", 2},              // indefinite singular -êk
    {6, U"\u06CC\u06D5\u06A9", 3},        // -yek
    {6, U"\u06D5\u06A9\u06D5", 3},        // definite singular -eke
    {5, U"\u06A9\u06D5", 2},              // -ke
    {7, U"\u06D5\u06A9\u0627\u0646", 4},  // definite plural -ekan
    {6, U"\u06A9\u0627\u0646", 3},        // -kan
    {7, U"\u06CC\u0627\u0646\u06CC", 4},  // indefinite plural ezafe -yanî
    {6, U"\u0627\u0646\u06CC", 3},        // -anî
    {6, U"\u06CC\u0627\u0646", 3},        // indefinite plural -yan
    {5, U"\u0627\u0646", 2},              // -an
    {7, U"\u06CC\u0627\u0646\u06D5", 4},  // demonstrative plural -yane
    {6, U"\u0627\u0646\u06D5", 3},        // -ane
    {5, U"\u0627\u06CC\u06D5", 2},        // demonstrative singular -aye
    {5, U"\u06D5\u06CC\u06D5", 2},        // -eye
    {4, U"\u06D5", 1},                    // -e
    {4, U"\u06CC", 1},                    // absolute singular ezafe -î
};

}  // namespace

void StemSorani(token::TermRunes& word) {
  applyFirst(word, kPostpositions);
  applyFirst(word, kPossessives);
  if (applyFirst(word, kIndefiniteEzafe)) return;
  applyFirst(word, kEndings);
}

}  // namespace nimbo::analysis::lang::ckb
