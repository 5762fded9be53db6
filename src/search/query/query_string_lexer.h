#pragma once
// The tokens of the query-string syntax. The lexer is a small state machine
// fed one code point at a time (invalid UTF-8 reads as U+FFFD); every
// character is looked at a bounded number of times, so lexing is linear in
// the text.
//
// A backslash escapes the next character. Before one of the syntax's special
// characters (+ - = & | > < ! ( ) { } [ ] ^ ~ * ? : \ / " and the space)
// the backslash is dropped; before any other character it is kept.

#include <cstdint>
#include <string>
#include <string_view>

#include "util/error.h"

namespace nimbo::search {

enum class QueryStringTokenKind : uint8_t {
  End,      // no more tokens
  String,   // a word not starting with a digit
  Phrase,   // the text between double quotes
  Plus,     // +
  Minus,    // -
  Colon,    // :
  Boost,    // ^ and the text after it ("1" when none)
  Number,   // digits with at most one "."
  Greater,  // >
  Less,     // <
  Equal,    // =
  Tilde,    // ~ and the text after it ("1" when none)
};

struct QueryStringToken {
  QueryStringTokenKind Kind = QueryStringTokenKind::End;
  std::string Text;  // for String, Phrase, Boost, Number and Tilde
};

// Reads tokens from a borrowed text, which must outlive the lexer. Not safe
// for concurrent use; each parse has its own.
class QueryStringLexer {
 public:
  explicit QueryStringLexer(std::string_view text) : text_(text) {}

  // The next token; End once the text is used up, and again on every later
  // call. Fails with "unterminated quote" when the text ends inside a phrase.
  Result<QueryStringToken> Next();

 private:
  enum class State : uint8_t { Start, Phrase, Operator, Boost, Tilde, Number, Word };

  // One decoded character: its code point, the bytes it appends and the
  // bytes it takes up in the text (1 for an invalid byte read as U+FFFD).
  struct Char {
    char32_t Rune;
    std::string_view Bytes;
    uint32_t Length;
  };

  Char current() const;
  // In Word and Phrase, with no escape pending, takes the run of ASCII
  // characters the state would append one by one, in one step.
  void appendPlainRun();
  // The states: each looks at `c` (null at the end of the text) and says
  // whether it used the character up; a state that ends a token sets `out`.
  void start(const Char& c);
  Status phrase(const Char* c, QueryStringToken& out);
  bool operatorState(QueryStringToken& out);
  bool suffix(const Char* c, QueryStringTokenKind kind, QueryStringToken& out);
  bool number(const Char* c, QueryStringToken& out);
  bool word(const Char* c, QueryStringToken& out);
  // Takes a backslash (sets the escape flag) or the character it escapes
  // (appended with its backslash unless special); false for any other.
  bool escape(const Char& c);
  // The token of `kind` with the buffered text; clears the buffer and flags
  // and returns to Start.
  QueryStringToken emit(QueryStringTokenKind kind);

  std::string_view text_;
  size_t pos_ = 0;
  State state_ = State::Start;
  std::string buffer_;
  bool escaped_ = false;
  bool seenDot_ = false;
};

}  // namespace nimbo::search
