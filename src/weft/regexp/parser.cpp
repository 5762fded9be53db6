/*
 * Parses a regular expression into a syntax tree by recursive descent over a byte position.
 * Alternation calls concatenation, which reads atoms, groups, classes and escapes and wraps the
 * last item in repetition nodes. Flags (i, m, s, U) are a bit set passed by reference: a
 * flags-only group such as (?i) changes the rest of the enclosing group, while (?i:...) works on a
 * copy. Each class item is folded, cleaned and maybe negated on its own; then the whole class is
 * cleaned and maybe negated. Error messages quote the rejected text.
 */
#include "weft/regexp/parser.h"

#include <fmt/core.h>

#include <string>
#include <utility>
#include <vector>

#include "util/utf8.h"
#include "weft/regexp/case_fold.h"
#include "weft/regexp/char_class.h"

namespace nimbo::weft::regexp {

namespace {

using NodePtr = std::unique_ptr<Node>;

// Largest repeat count accepted; larger ones are reported as invalid.
constexpr int kMaxRepeat = 1000;

bool IsOctal(char c) { return c >= '0' && c <= '7'; }
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool IsWordChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

class Parser {
 public:
  explicit Parser(std::string_view src) : src_(src) {}

  Result<NodePtr> Run() {
    // Checked up front, so later decoding can step through runes by their length.
    if (!ValidUtf8(src_)) return Error("invalid UTF-8", src_);
    uint16_t flags = 0;
    NIMBO_ASSIGN_OR_RETURN(auto n, ParseAlternation(flags));
    // ParseAlternation stops at ')' or the end; at top level, stopping early means an unmatched
    // ')'.
    if (pos_ < src_.size()) return Error("unexpected )", src_);
    return n;
  }

 private:
  // Messages take the form "error parsing regexp: what: `arg`".
  std::unexpected<nimbo::Error> Error(std::string_view what, std::string_view arg) const {
    return Fail(fmt::format("error parsing regexp: {}: `{}`", what, arg));
  }
  bool AtEnd() const { return pos_ >= src_.size(); }
  // Past the end this reads as NUL, so lookahead needs no bounds check.
  char Peek(size_t ahead = 0) const { return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : '\0'; }
  bool LookingAt(std::string_view s) const { return src_.substr(pos_).starts_with(s); }

  char32_t NextRune() {
    DecodedRune r = DecodeRune(src_.substr(pos_));
    pos_ += r.length;
    return r.rune;
  }

  Result<NodePtr> ParseAlternation(uint16_t& flags);
  Result<NodePtr> ParseConcat(uint16_t& flags);
  Result<NodePtr> ParseGroup(uint16_t& flags, bool* flags_only);
  Result<NodePtr> ParseEscape(uint16_t flags);
  Result<char32_t> ParseEscapeRune();
  Result<NodePtr> ParseClass(uint16_t flags);
  // Parses \d, \pL, \P{Greek} ... at pos_ if present; *matched tells.
  Status ParseNamedClass(uint16_t flags, std::vector<char32_t>& out, bool* matched);
  bool ParseRepeatSpec(int* min, int* max, bool* valid);

  std::string_view src_;
  size_t pos_ = 0;
};

NodePtr MakeClass(std::vector<char32_t> ranges) {
  auto n = std::make_unique<Node>(Op::kCharClass);
  n->runes = std::move(ranges);
  return n;
}

// Folds (when asked) and then negates (when asked) one class item, the
// order that keeps \W free of the case variants of word characters.
void FinishItem(std::vector<char32_t>& item, uint16_t flags, bool negate) {
  if (flags & kFoldCase) AddFoldedRanges(item);
  CleanClass(item);
  if (negate) NegateClass(item);
}

Result<NodePtr> Parser::ParseAlternation(uint16_t& flags) {
  std::vector<NodePtr> branches;
  for (;;) {
    NIMBO_ASSIGN_OR_RETURN(auto branch, ParseConcat(flags));
    branches.push_back(std::move(branch));
    // Each '|' starts another branch; an empty branch parses as an empty match.
    if (Peek() != '|' || AtEnd()) break;
    ++pos_;
  }
  if (branches.size() == 1) return std::move(branches[0]);
  auto alt = std::make_unique<Node>(Op::kAlternate);
  alt->sub = std::move(branches);
  return alt;
}

Result<NodePtr> Parser::ParseConcat(uint16_t& flags) {
  std::vector<NodePtr> items;
  // Set after a repetition so that a second operator on it, as in a**, is refused.
  bool last_was_repeat = false;
  while (!AtEnd() && Peek() != '|' && Peek() != ')') {
    const size_t op_start = pos_;
    const char c = Peek();
    Op repeat_op = Op::kNoMatch;
    int min = 0, max = 0;
    if (c == '*' || c == '+' || c == '?') {
      repeat_op = c == '*' ? Op::kStar : c == '+' ? Op::kPlus : Op::kQuest;
      ++pos_;
    } else if (c == '{') {
      bool valid = false;
      // A brace that does not form a count is left for the switch below, which reads it as a
      // literal.
      if (ParseRepeatSpec(&min, &max, &valid)) {
        if (!valid) return Error("invalid repeat count", src_.substr(op_start, pos_ - op_start));
        repeat_op = Op::kRepeat;
      }
    }
    if (repeat_op != Op::kNoMatch) {
      if (Peek() == '?') ++pos_;
      std::string_view op_text = src_.substr(op_start, pos_ - op_start);
      if (items.empty()) return Error("missing argument to repetition operator", op_text);
      if (last_was_repeat) return Error("invalid nested repetition operator", op_text);
      bool lazy = op_text.size() > 1 && op_text.back() == '?';
      if (flags & kSwapGreed) lazy = !lazy;
      auto rep = std::make_unique<Node>(repeat_op, lazy ? kNonGreedy : 0);
      rep->min = min;
      rep->max = max;
      // The previous item becomes the repetition's only child, in its place.
      rep->sub.push_back(std::move(items.back()));
      items.back() = std::move(rep);
      last_was_repeat = true;
      continue;
    }
    last_was_repeat = false;
    NodePtr atom;
    switch (c) {
      case '(': {
        bool flags_only = false;
        NIMBO_ASSIGN_OR_RETURN(auto g, ParseGroup(flags, &flags_only));
        // A flags-only group adds no item; its change already went into flags.
        if (flags_only) continue;
        atom = std::move(g);
        break;
      }
      case '[': {
        NIMBO_ASSIGN_OR_RETURN(auto cls, ParseClass(flags));
        atom = std::move(cls);
        break;
      }
      case '.':
        ++pos_;
        atom = std::make_unique<Node>((flags & kDotNL) ? Op::kAnyChar : Op::kAnyCharNotNL);
        break;
      case '^':
        ++pos_;
        atom = std::make_unique<Node>((flags & kMultiLine) ? Op::kBeginLine : Op::kBeginText);
        break;
      case '$':
        ++pos_;
        atom = std::make_unique<Node>((flags & kMultiLine) ? Op::kEndLine : Op::kEndText);
        break;
      case '\\': {
        // \Q...\E: every rune up to \E, or to the end if there is none, becomes its own literal
        // item, merged below.
        if (LookingAt("\\Q")) {
          pos_ += 2;
          size_t end = src_.find("\\E", pos_);
          std::string_view lit = src_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
          pos_ = end == std::string_view::npos ? src_.size() : end + 2;
          for (size_t i = 0; i < lit.size();) {
            DecodedRune r = DecodeRune(lit.substr(i));
            auto lit_node = std::make_unique<Node>(Op::kLiteral, flags & kFoldCase);
            lit_node->runes.push_back(r.rune);
            items.push_back(std::move(lit_node));
            i += r.length;
          }
          continue;
        }
        NIMBO_ASSIGN_OR_RETURN(auto e, ParseEscape(flags));
        atom = std::move(e);
        break;
      }
      default:
        atom = std::make_unique<Node>(Op::kLiteral, flags & kFoldCase);
        atom->runes.push_back(NextRune());
        break;
    }
    items.push_back(std::move(atom));
  }
  // Runs of literals with the same flags become one literal string.
  std::vector<NodePtr> merged;
  // Merging runs after repetitions are attached, so in ab* the star holds only b. Only literals
  // with equal flags merge, so a(?i)b stays two literals.
  for (NodePtr& n : items) {
    if (n->op == Op::kLiteral && !merged.empty() && merged.back()->op == Op::kLiteral &&
        merged.back()->flags == n->flags) {
      merged.back()->runes.insert(merged.back()->runes.end(), n->runes.begin(), n->runes.end());
    } else {
      merged.push_back(std::move(n));
    }
  }
  // An empty sequence, as in () or a|, becomes an empty match.
  if (merged.empty()) return std::make_unique<Node>(Op::kEmptyMatch);
  if (merged.size() == 1) return std::move(merged[0]);
  auto cat = std::make_unique<Node>(Op::kConcat);
  cat->sub = std::move(merged);
  return cat;
}

bool Parser::ParseRepeatSpec(int* min, int* max, bool* valid) {
  // {n}, {n,} or {n,m}; anything else leaves the brace a literal.
  size_t p = pos_ + 1;
  // Stops adding digits once the value is above kMaxRepeat so it cannot overflow, and clamps to
  // kMaxRepeat + 1 so an over-large count fails the validity check.
  auto number = [&](int* out) {
    size_t start = p;
    long v = 0;
    while (p < src_.size() && src_[p] >= '0' && src_[p] <= '9') {
      if (v <= kMaxRepeat) v = v * 10 + (src_[p] - '0');
      ++p;
    }
    *out = static_cast<int>(std::min<long>(v, kMaxRepeat + 1));
    return p > start;
  };
  // No digit after '{' (as in {,3}) leaves pos_ unchanged and the brace literal.
  if (!number(min)) return false;
  *max = *min;
  if (p < src_.size() && src_[p] == ',') {
    ++p;
    if (p < src_.size() && src_[p] == '}') {
      *max = -1;
    } else if (!number(max)) {
      return false;
    }
  }
  if (p >= src_.size() || src_[p] != '}') return false;
  // Only a well-formed spec consumes text; validity is reported apart so the caller can quote it.
  // Example: {5,3} is consumed but invalid since min > max, and {2000} is clamped to 1001 and
  // invalid.
  pos_ = p + 1;
  *valid = *min <= kMaxRepeat && *max <= kMaxRepeat && (*max == -1 || *min <= *max);
  return true;
}

Result<NodePtr> Parser::ParseGroup(uint16_t& flags, bool* flags_only) {
  const size_t start = pos_;
  ++pos_;  // (
  uint16_t inner = flags;
  std::string name;
  if (Peek() == '?') {
    // (?P<name>...) is a capture whose name must be non-empty and made of word characters.
    if (LookingAt("?P<")) {
      pos_ += 3;
      size_t end = src_.find('>', pos_);
      if (end == std::string_view::npos) return Error("invalid named capture", src_.substr(start));
      name = std::string(src_.substr(pos_, end - pos_));
      bool ok = !name.empty();
      for (char ch : name) ok &= IsWordChar(ch);
      if (!ok) return Error("invalid named capture", src_.substr(start, end + 1 - start));
      pos_ = end + 1;
    } else {
      ++pos_;
      bool negated = false, any = false;
      uint16_t f = flags;
      for (;;) {
        if (AtEnd()) return Error("missing closing )", src_.substr(start));
        char ch = src_[pos_++];
        // Flag letters set bits in a copy, or clear them after '-'.
        uint16_t bit = ch == 'i' ? kFoldCase : ch == 'm' ? kMultiLine : ch == 's' ? kDotNL : ch == 'U' ? kSwapGreed : 0;
        if (bit != 0) {
          f = negated ? (f & ~bit) : (f | bit);
          any = true;
        } else if (ch == '-' && !negated) {
          negated = true;
          any = false;
        } else if ((ch == ':' && (any || !negated)) || (ch == ')' && any)) {
          if (ch == ')') {
            flags = f;
            *flags_only = true;
            return NodePtr();
          }
          inner = f;
          break;
        } else {
          return Error("invalid or unsupported Perl syntax", src_.substr(start, pos_ - start));
        }
      }
      // The body gets its own copy of the flags, so flags set inside it do not leak out.
      NIMBO_ASSIGN_OR_RETURN(auto body, ParseAlternation(inner));
      if (Peek() != ')' || AtEnd()) return Error("missing closing )", src_);
      ++pos_;
      return body;
    }
  }
  // A plain or named group: parsed with a copy of the flags and wrapped in a capture node.
  NIMBO_ASSIGN_OR_RETURN(auto body, ParseAlternation(inner));
  if (Peek() != ')' || AtEnd()) return Error("missing closing )", src_);
  ++pos_;
  auto cap = std::make_unique<Node>(Op::kCapture);
  cap->name = std::move(name);
  cap->sub.push_back(std::move(body));
  return cap;
}

Result<char32_t> Parser::ParseEscapeRune() {
  const size_t start = pos_;
  ++pos_;  // backslash
  if (AtEnd()) return Error("trailing backslash at end of expression", "");
  char c = src_[pos_];
  // A digit 1-7 with no octal digit after it would be a back-reference and is refused; \0 and
  // forms like \12 read as octal.
  if (c >= '1' && c <= '7' && !IsOctal(Peek(1))) {
    return Error("invalid escape sequence", src_.substr(start, 2));  // a back-reference
  }
  if (IsOctal(c)) {
    char32_t v = 0;
    // Up to three octal digits; example: \101 gives 65.
    for (int i = 0; i < 3 && IsOctal(Peek()); ++i) v = v * 8 + (src_[pos_++] - '0');
    return v;
  }
  ++pos_;
  switch (c) {
    case 'a': return char32_t{7};
    case 'f': return char32_t{12};
    case 'n': return char32_t{10};
    case 'r': return char32_t{13};
    case 't': return char32_t{9};
    case 'v': return char32_t{11};
    case 'x': {
      uint32_t v = 0;
      // \x{...} takes any number of hex digits and fails as soon as the value passes kMaxRune, so
      // it cannot overflow.
      if (Peek() == '{') {
        ++pos_;
        int digits = 0;
        while (!AtEnd() && HexValue(Peek()) >= 0) {
          v = v * 16 + HexValue(src_[pos_++]);
          if (v > kMaxRune) return Error("invalid escape sequence", src_.substr(start, pos_ - start));
          ++digits;
        }
        if (digits == 0 || Peek() != '}' || AtEnd()) return Error("invalid escape sequence", src_.substr(start, pos_ - start));
        ++pos_;
        return char32_t{v};
      }
      // \xHH takes exactly two hex digits; NUL past the end is not a hex digit.
      int hi = HexValue(Peek()), lo = HexValue(Peek(1));
      if (hi < 0 || lo < 0 || pos_ + 1 >= src_.size()) {
        return Error("invalid escape sequence", src_.substr(start, std::min<size_t>(4, src_.size() - start)));
      }
      pos_ += 2;
      return char32_t(hi * 16 + lo);
    }
    default:
      // Escaped ASCII punctuation stands for itself. Any other escaped letter, digit or non-ASCII
      // rune is an error quoting the backslash and the whole rune.
      if (static_cast<unsigned char>(c) < 0x80 && !IsWordChar(c)) return char32_t(static_cast<unsigned char>(c));
      pos_ = start + 1;
      return Error("invalid escape sequence", src_.substr(start, 1 + DecodeRune(src_.substr(start + 1)).length));
  }
}

Status Parser::ParseNamedClass(uint16_t flags, std::vector<char32_t>& out, bool* matched) {
  *matched = false;
  if (Peek() != '\\') return {};
  const size_t start = pos_;
  char c = Peek(1);
  std::vector<char32_t> item;
  bool negate = false;
  if (c == 'd' || c == 's' || c == 'w' || c == 'D' || c == 'S' || c == 'W') {
    // Upper-case forms negate; c | 0x20 lower-cases the letter for AppendPerlClass.
    negate = c >= 'A' && c <= 'Z';
    AppendPerlClass(static_cast<char>(c | 0x20), item);
    pos_ += 2;
  } else if (c == 'p' || c == 'P') {
    negate = c == 'P';
    pos_ += 2;
    std::string_view name;
    // \p{Name} or \p{^Name}, where '^' flips the negation, so \P{^Greek} equals \p{Greek}; without
    // braces the name is the single rune after p, as in \pL.
    if (Peek() == '{') {
      size_t end = src_.find('}', pos_);
      if (end == std::string_view::npos) return Error("invalid character class range", src_.substr(start));
      name = src_.substr(pos_ + 1, end - pos_ - 1);
      pos_ = end + 1;
      if (name.starts_with('^')) {
        negate = !negate;
        name.remove_prefix(1);
      }
    } else {
      if (AtEnd()) return Error("invalid character class range", src_.substr(start));
      name = src_.substr(pos_, DecodeRune(src_.substr(pos_)).length);
      pos_ += name.size();
    }
    if (!AppendUnicodeClass(name, item)) return Error("invalid character class range", src_.substr(start, pos_ - start));
  } else {
    return {};
  }
  // Folded and negated as one item, so \W inside [...] is complemented on its own before joining
  // the other items.
  FinishItem(item, flags, negate);
  out.insert(out.end(), item.begin(), item.end());
  *matched = true;
  return {};
}

Result<NodePtr> Parser::ParseEscape(uint16_t flags) {
  const char c = Peek(1);
  const auto simple = [&](Op op) {
    pos_ += 2;
    return std::make_unique<Node>(op);
  };
  // Anchors and boundaries become nodes so the compiler can refuse them with a specific error.
  switch (c) {
    case 'A': return simple(Op::kBeginText);
    case 'z': return simple(Op::kEndText);
    case 'b': return simple(Op::kWordBoundary);
    case 'B': return simple(Op::kNoWordBoundary);
    default: break;
  }
  std::vector<char32_t> ranges;
  bool matched = false;
  NIMBO_RETURN_IF_ERROR(ParseNamedClass(flags, ranges, &matched));
  if (matched) {
    CleanClass(ranges);
    return MakeClass(std::move(ranges));
  }
  NIMBO_ASSIGN_OR_RETURN(auto r, ParseEscapeRune());
  auto lit = std::make_unique<Node>(Op::kLiteral, flags & kFoldCase);
  lit->runes.push_back(r);
  return lit;
}

Result<NodePtr> Parser::ParseClass(uint16_t flags) {
  const size_t start = pos_;
  ++pos_;  // [
  bool negate = false;
  // A leading '^' negates the whole class, after all items are merged.
  if (Peek() == '^' && !AtEnd()) {
    negate = true;
    ++pos_;
  }
  std::vector<char32_t> ranges;
  bool first = true;
  // A ']' in first place, even after '^', is a literal: []a] and [^]a] both hold ']'.
  while (!AtEnd() && (Peek() != ']' || first)) {
    first = false;
    // [:name:] or [:^name:]; if no ":]" follows, '[' is read as an ordinary character.
    if (LookingAt("[:")) {
      size_t end = src_.find(":]", pos_ + 2);
      if (end != std::string_view::npos) {
        std::string_view name = src_.substr(pos_ + 2, end - pos_ - 2);
        bool neg = name.starts_with('^');
        if (neg) name.remove_prefix(1);
        std::vector<char32_t> item;
        if (!AppendPosixClass(name, item)) {
          return Error("invalid character class range", src_.substr(pos_, end + 2 - pos_));
        }
        pos_ = end + 2;
        FinishItem(item, flags, neg);
        ranges.insert(ranges.end(), item.begin(), item.end());
        continue;
      }
    }
    bool matched = false;
    NIMBO_RETURN_IF_ERROR(ParseNamedClass(flags, ranges, &matched));
    if (matched) continue;
    const size_t item_start = pos_;
    // Escapes in a class yield single runes, so \n or \x41 work as range ends.
    auto class_rune = [&]() -> Result<char32_t> {
      if (Peek() == '\\') return ParseEscapeRune();
      return NextRune();
    };
    NIMBO_ASSIGN_OR_RETURN(auto lo, class_rune());
    char32_t hi = lo;
    // A '-' forms a range only when something other than ']' follows it; otherwise it is read as a
    // literal next time round. Example: [a-] holds 'a' and '-'.
    if (Peek() == '-' && pos_ + 1 < src_.size() && src_[pos_ + 1] != ']') {
      ++pos_;
      NIMBO_ASSIGN_OR_RETURN(hi, class_rune());
      if (hi < lo) return Error("invalid character class range", src_.substr(item_start, pos_ - item_start));
    }
    std::vector<char32_t> item = {lo, hi};
    // Each range is folded on its own, so [a-c] under (?i) also gains A, B and C.
    FinishItem(item, flags, false);
    ranges.insert(ranges.end(), item.begin(), item.end());
  }
  if (AtEnd()) return Error("missing closing ]", src_.substr(start));
  ++pos_;  // ]
  // Items may overlap or repeat; cleaning first gives NegateClass the sorted, merged list it
  // needs.
  CleanClass(ranges);
  if (negate) NegateClass(ranges);
  return MakeClass(std::move(ranges));
}

}  // namespace

Result<std::unique_ptr<Node>> Parse(std::string_view pattern) { return Parser(pattern).Run(); }

}  // namespace nimbo::weft::regexp
