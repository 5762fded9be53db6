/*
 * Builds and runs the "truncate_token" filter: the factory reads an integer "length" from the
 * configuration, and Filter shortens each term to the bytes of its first "length" code points,
 * using the stream it was given in place.
 */
#include "analysis/token/truncate_token_filter.h"

#include <algorithm>

#include "analysis/token/config_int.h"
#include "analysis/token/term_runes.h"

namespace nimbo::analysis::token {

TokenStream TruncateTokenFilter::Filter(TokenStream input) const {
  // A negative length is clamped to 0, so a length of -3 empties every term instead of wrapping to
  // a huge size_t.
  const size_t keep = static_cast<size_t>(std::max<int64_t>(length_, 0));
  for (Token& token : input) token.Term.resize(RunePrefixBytes(token.Term, keep));
  return input;
}

Result<std::shared_ptr<const TokenFilter>> NewTruncateTokenFilter(const boost::json::object& config,
                                                                  registry::Cache&) {
  const std::optional<int64_t> length = ConfigInt(config, "length");
  // Without "length" no filter is built; zero and negative values pass here and are clamped in
  // Filter.
  if (!length) return Fail("must specify length");
  return std::make_shared<TruncateTokenFilter>(*length);
}

}  // namespace nimbo::analysis::token
