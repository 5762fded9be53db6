/*
 * Turns query-string text into tokens with a state machine. Next loops: appendPlainRun copies runs
 * of plain ASCII in Word and Phrase, current decodes one character, and the handler for state_
 * gets that character, or null at the end of the text. Handlers append to buffer_ and switch
 * state_. When a token ends they call emit, which hands over the buffer, clears the flags and
 * returns to Start. A handler's boolean says whether pos_ moves past the character; a character
 * not moved past is read again by Start.
 */
#include "search/query/query_string_lexer.h"

#include <unicode/uchar.h>

#include <array>

#include "util/utf8.h"

namespace nimbo::search {
namespace {

using Kind = QueryStringTokenKind;

// The bytes appended for any character that current reads as U+FFFD.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Before these characters escape drops the backslash, so "\:" buffers ":" while "\a" buffers "\a".
bool isSpecial(char32_t c) {
  switch (c) {
    case '+': case '-': case '=': case '&': case '|': case '>': case '<': case '!': case '(': case ')':
    case '{': case '}': case '[': case ']': case '^': case '~': case '*': case '?': case ':': case '\\':
    case '/': case '"': case ' ':
      return true;
    default:
      return false;
  }
}

// ASCII is tested directly. Beyond ASCII, any Unicode decimal digit counts, so such a digit also
// starts a Number token.
bool isDigit(char32_t c) {
  if (c < 0x80) return c >= '0' && c <= '9';
  return u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// Only start uses this. Word, Number and the suffix states end only on a plain space, so a tab
// inside a word stays part of it.
bool isWhiteSpace(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
  return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// The ASCII characters that Word and Phrase do not simply append.
using AsciiSet = std::array<bool, 128>;
constexpr AsciiSet asciiSet(std::string_view chars) {
  AsciiSet set{};
  for (const char c : chars) set[static_cast<unsigned char>(c)] = true;
  return set;
}
// Word stops on the characters that word() ends on, and on the backslash, which escape must see
// one at a time; Phrase stops on the quote and the backslash.
constexpr AsciiSet kWordStops = asciiSet(" :^~\\");
constexpr AsciiSet kPhraseStops = asciiSet("\"\\");

}  // namespace

// Requires pos_ < text_.size(), since rest.front() on an empty view is undefined; Next calls this
// only when not at the end. An invalid sequence takes up a single byte, so decoding starts again
// on the next byte.
QueryStringLexer::Char QueryStringLexer::current() const {
  const std::string_view rest = text_.substr(pos_);
  if (static_cast<unsigned char>(rest.front()) < 0x80) return {static_cast<char32_t>(rest.front()), rest.substr(0, 1), 1};
  const DecodedRune decoded = DecodeRune(rest);
  if (!decoded.valid) return {0xFFFD, kReplacement, 1};
  return {decoded.rune, rest.substr(0, decoded.length), decoded.length};
}

// For "\+", the first call sets escaped_ and the second appends "+" alone. For "\a", the second
// call appends "\a". A true result means the character was taken.
bool QueryStringLexer::escape(const Char& c) {
  if (escaped_) {
    escaped_ = false;
    if (!isSpecial(c.Rune)) buffer_ += '\\';
    buffer_ += c.Bytes;
    return true;
  }
  if (c.Rune != '\\') return false;
  escaped_ = true;
  return true;
}

// A moved-from string is valid but unspecified, so buffer_ is cleared before it is reused.
QueryStringToken QueryStringLexer::emit(QueryStringTokenKind kind) {
  QueryStringToken token{kind, std::move(buffer_)};
  buffer_.clear();
  escaped_ = false;
  seenDot_ = false;
  state_ = State::Start;
  return token;
}

// Appends only bytes the state handler would append one at a time anyway, so tokens are the same,
// only cheaper to get. In Word, "abc:d" appends "abc" and leaves pos_ on ":". Non-ASCII bytes stop
// the run so that they get decoded.
void QueryStringLexer::appendPlainRun() {
  if (escaped_ || (state_ != State::Word && state_ != State::Phrase)) return;
  const AsciiSet& stops = state_ == State::Word ? kWordStops : kPhraseStops;
  size_t end = pos_;
  while (end < text_.size()) {
    const auto byte = static_cast<unsigned char>(text_[end]);
    if (byte >= 0x80 || stops[byte]) break;
    ++end;
  }
  buffer_.append(text_.substr(pos_, end - pos_));
  pos_ = end;
}

// token stays End until a handler sets it, so the loop goes on. At the end of the text c stays
// zero-initialised, and its Length of 0 leaves pos_ unchanged. A handler that emits at the end
// returns to Start, whose null case then yields End.
Result<QueryStringToken> QueryStringLexer::Next() {
  QueryStringToken token;
  for (;;) {
    appendPlainRun();
    const bool atEnd = pos_ >= text_.size();
    Char c{};
    if (!atEnd) c = current();
    const Char* in = atEnd ? nullptr : &c;
    bool consumed = false;
    switch (state_) {
      case State::Start:
        if (in == nullptr) return QueryStringToken{};
        start(c);
        consumed = true;
        break;
      case State::Phrase:
        NIMBO_RETURN_IF_ERROR(phrase(in, token));
        consumed = true;
        break;
      case State::Operator:
        consumed = operatorState(token);
        break;
      case State::Boost:
        consumed = suffix(in, Kind::Boost, token);
        break;
      case State::Tilde:
        consumed = suffix(in, Kind::Tilde, token);
        break;
      case State::Number:
        consumed = number(in, token);
        break;
      case State::Word:
        consumed = word(in, token);
        break;
    }
    if (consumed) pos_ += c.Length;
    if (token.Kind != Kind::End) return token;
  }
}

void QueryStringLexer::start(const Char& c) {
  const char32_t r = c.Rune;
  const bool wasEscaped = escaped_;
  if (escape(c)) {
    // An escaped first character opens a word: "\+x" lexes as the String "+x".
    if (wasEscaped) state_ = State::Word;
  } else if (r == '"') {
    state_ = State::Phrase;
  } else if (r == '+' || r == '-' || r == ':' || r == '<' || r == '=' || r == '>') {
    buffer_ += c.Bytes;
    state_ = State::Operator;
  } else if (r == '^') {
    state_ = State::Boost;
  } else if (r == '~') {
    state_ = State::Tilde;
  } else if (isDigit(r)) {
    buffer_ += c.Bytes;
    state_ = State::Number;
  } else if (isWhiteSpace(r)) {
    buffer_.clear();
    seenDot_ = false;
  } else {
    buffer_ += c.Bytes;
    state_ = State::Word;
  }
}

// An escaped quote is appended as a plain quote and does not close the phrase.
Status QueryStringLexer::phrase(const Char* c, QueryStringToken& out) {
  if (c == nullptr) return Fail("unterminated quote");
  if (escape(*c)) return {};
  if (c->Rune == '"') {
    out = emit(Kind::Phrase);
  } else {
    buffer_ += c->Bytes;
  }
  return {};
}

// Runs on the next loop turn, after the operator character was taken, and takes nothing itself.
// '>' falls to the default Greater. The text is cleared so that operator tokens carry none.
bool QueryStringLexer::operatorState(QueryStringToken& out) {
  // The character after the operator is left for Start.
  Kind kind = Kind::Greater;
  switch (buffer_.front()) {
    case '+': kind = Kind::Plus; break;
    case '-': kind = Kind::Minus; break;
    case ':': kind = Kind::Colon; break;
    case '<': kind = Kind::Less; break;
    case '=': kind = Kind::Equal; break;
    default: break;
  }
  out = emit(kind);
  out.Text.clear();
  return false;
}

bool QueryStringLexer::suffix(const Char* c, QueryStringTokenKind kind, QueryStringToken& out) {
  // Only a space or the end ends "^" and "~": "^2x" carries "2x".
  if (c == nullptr || (!escaped_ && c->Rune == ' ')) {
    // "a^ b" and a trailing "^" both give Boost "1".
    if (buffer_.empty()) buffer_.push_back('1');
    out = emit(kind);
    return c != nullptr;
  }
  if (!escape(*c)) buffer_ += c->Bytes;
  return true;
}

// In "1.2.3" the first dot sets seenDot_. The second dot is not a digit, so it is appended and the
// token turns into the String "1.2.3". Likewise "12ab" becomes a String.
bool QueryStringLexer::number(const Char* c, QueryStringToken& out) {
  if (c == nullptr || (!escaped_ && c->Rune == ' ')) {
    out = emit(Kind::Number);
    return c != nullptr;
  }
  const bool wasEscaped = escaped_;
  if (escape(*c)) {
    if (wasEscaped) state_ = State::Word;
  } else if (c->Rune == '.' && !seenDot_) {
    buffer_ += '.';
    seenDot_ = true;
  } else {
    buffer_ += c->Bytes;
    if (!isDigit(c->Rune)) state_ = State::Word;
  }
  return true;
}

bool QueryStringLexer::word(const Char* c, QueryStringToken& out) {
  // ":", "^" and "~" end a word without being taken, so "f:x" gives String "f", then Colon, then
  // "x".
  const bool ends =
      c == nullptr || (!escaped_ && (c->Rune == ' ' || c->Rune == ':' || c->Rune == '^' || c->Rune == '~'));
  if (ends) {
    out = emit(Kind::String);
    // A space goes with the word; ":", "^" and "~" start the next token.
    return c != nullptr && c->Rune == ' ';
  }
  if (!escape(*c)) buffer_ += c->Bytes;
  return true;
}

}  // namespace nimbo::search
