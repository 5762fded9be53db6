/*
 * Splits each token's term into parts wherever the kind of character changes, classifying each
 * decoded code point by its ICU general category. splitCamelCase walks the term once and reports
 * each part as a byte offset and length to a callback. Filter turns every part into a new
 * AlphaNumeric token, shifting offsets by the source token's Start and numbering positions with
 * one counter across all input tokens. The input tokens' KeyWord flags are not carried over.
 */
#include "analysis/token/camel_case_filter.h"

#include <unicode/uchar.h>

#include "util/utf8.h"

namespace nimbo::analysis::token {
namespace {

enum class Kind { kLower, kUpper, kNumber, kOther };

Kind kindOf(const DecodedRune& decoded) {
  // Undecodable bytes are kOther, so they join a neighbouring run of punctuation or other
  // characters.
  if (!decoded.valid) return Kind::kOther;
  switch (u_charType(static_cast<UChar32>(decoded.rune))) {
    case U_LOWERCASE_LETTER: return Kind::kLower;
    case U_UPPERCASE_LETTER: return Kind::kUpper;
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER: return Kind::kNumber;
    default: return Kind::kOther;
  }
}

// Splits one term, calling emit(byteOffset, byteLength) per part.
template <typename Emit>
void splitCamelCase(std::string_view term, Emit emit) {
  size_t partStart = 0;
  Kind part = Kind::kOther;
  // In an upper-case part: which case the part collects after its first
  // letter, once a second letter has decided it (kOther until then).
  Kind upperRun = Kind::kOther;
  size_t i = 0;
  while (i < term.size()) {
    const DecodedRune decoded = DecodeRune(term.substr(i));
    const Kind kind = kindOf(decoded);
    bool continues = false;
    // The first character of a part always belongs to it; only later characters are tested.
    if (i > partStart) {
      switch (part) {
        case Kind::kLower:
        case Kind::kNumber:
        case Kind::kOther: continues = kind == part; break;
        // Example, HTTPServer: H starts an upper part, T sets upperRun to kUpper and T, P follow;
        // S is upper but followed by lower-case e, so it breaks, and Server forms the next part
        // with e setting upperRun to kLower.
        case Kind::kUpper: {
          if (kind != Kind::kUpper && kind != Kind::kLower) break;
          if (upperRun != Kind::kOther && upperRun != kind) break;
          if (kind == Kind::kUpper) {
            const size_t next = i + decoded.length;
            if (next < term.size() && kindOf(DecodeRune(term.substr(next))) == Kind::kLower) break;
          }
          upperRun = kind;
          continues = true;
          break;
        }
      }
    }
    if (i > partStart && !continues) {
      emit(partStart, i - partStart);
      partStart = i;
    }
    // True for the first character and right after a split, so the new part takes this character's
    // kind and forgets the previous run.
    if (i == partStart) {
      part = kind;
      upperRun = Kind::kOther;
    }
    i += decoded.length;
  }
  // The last part is emitted after the loop; an empty term still emits one zero-length part.
  emit(partStart, term.size() - partStart);
}

}  // namespace

TokenStream CamelCaseFilter::Filter(TokenStream input) const {
  TokenStream output;
  output.reserve(input.size());
  int64_t position = 1;
  for (const Token& token : input) {
    splitCamelCase(token.Term, [&](size_t offset, size_t length) {
      const int64_t start = token.Start + static_cast<int64_t>(offset);
      output.push_back(Token{.Start = start,
                             .End = start + static_cast<int64_t>(length),
                             .Term = token.Term.substr(offset, length),
                             .Position = position++,
                             .Type = TokenType::AlphaNumeric});
    });
  }
  return output;
}

}  // namespace nimbo::analysis::token
