/*
 * Tokenizes with exception patterns first: each match becomes a token as it stands, and the text
 * before, between and after the matches goes to the inner tokenizer, whose tokens are shifted into
 * the whole input. The factory joins the configured pattern strings into one alternation, compiles
 * it, then looks up the inner tokenizer by name in the cache.
 */
#include "analysis/tokenizer/exception_tokenizer.h"

#include <string>

#include "analysis/tokenizer.h"
#include "registry/cache.h"
#include "registry/config_value.h"

namespace nimbo::analysis::tokenizer {

TokenStream ExceptionsTokenizer::Tokenize(std::string_view input) const {
  TokenStream tokens;
  size_t consumed = 0;
  // Position of the last token appended; exception and inner tokens both continue from it.
  int64_t lastPosition = 0;
  // Tokenizes input[consumed, end) with the inner tokenizer and appends
  // its tokens shifted into the whole input.
  auto tokenizeRemaining = [&](size_t end) {
    TokenStream inner = remaining_->Tokenize(input.substr(consumed, end - consumed));
    for (Token& token : inner) {
      token.Start += static_cast<int64_t>(consumed);
      token.End += static_cast<int64_t>(consumed);
      // With lastPosition 3 and inner positions 1 and 2, the tokens become 4 and 5 and
      // lastPosition becomes 5; this keeps positions consecutive when the inner tokenizer numbers
      // its tokens 1 to n.
      token.Position += lastPosition;
      tokens.push_back(std::move(token));
    }
    lastPosition += static_cast<int64_t>(inner.size());
  };
  exceptions_.ForEachMatch(input, [&](std::string_view match) {
    // The match's byte offset, taken from its pointer, which must point into input.
    const size_t start = static_cast<size_t>(match.data() - input.data());
    // Only a non-empty gap is tokenized, so adjacent matches never call the inner tokenizer.
    if (start > consumed) tokenizeRemaining(start);
    Token& token = tokens.emplace_back();
    token.Start = static_cast<int64_t>(start);
    token.End = static_cast<int64_t>(start + match.size());
    token.Term.assign(match);
    // The exception token takes the number after every token before it.
    token.Position = ++lastPosition;
    consumed = start + match.size();
  });
  // Text after the last match, or the whole input when nothing matched.
  if (consumed < input.size()) tokenizeRemaining(input.size());
  return tokens;
}

Result<std::shared_ptr<const Tokenizer>> NewExceptionsTokenizer(const boost::json::object& config,
                                                                 registry::Cache& cache) {
  std::string joined;
  bool any = false;
  if (const boost::json::array* list = registry::ConfigList(config, "exceptions")) {
    for (const boost::json::value& element : *list) {
      if (!element.is_string()) continue;
      // The separator goes only between accepted strings: ["a", 1, "b"] joins to "a|b".
      if (any) joined.push_back('|');
      joined.append(element.get_string().data(), element.get_string().size());
      any = true;
    }
  }
  // Reached when "exceptions" is missing or holds no strings.
  if (!any) return Fail("no pattern found in 'exception' property");
  auto pattern = regexp::Pattern::Compile(joined);
  if (!pattern) return Fail("unable to build regexp tokenizer: " + pattern.error().message());
  auto name = registry::ConfigString(config, "tokenizer");
  if (!name) return Fail("must specify tokenizer for remaining input");
  // A failed lookup of the inner tokenizer is returned as it is.
  NIMBO_ASSIGN_OR_RETURN(auto remaining, cache.Named<analysis::Tokenizer>(*name));
  return std::make_shared<ExceptionsTokenizer>(*std::move(pattern), std::move(remaining));
}

}  // namespace nimbo::analysis::tokenizer
