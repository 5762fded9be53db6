#pragma once
// The tokenizer type "exception": matches of the exception patterns are
// tokens as they stand (AlphaNumeric); the text between them goes to an
// inner tokenizer, whose tokens are shifted to the offsets and positions
// of the whole input.
//
// Configuration: "exceptions" (list of pattern strings, joined with "|";
// elements that are not strings are skipped) and "tokenizer" (the inner
// tokenizer's name, resolved through the cache). The patterns are checked
// before the tokenizer is resolved.

#include <memory>

#include "analysis/regexp/pattern.h"
#include "analysis/tokenizer.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::tokenizer {

class ExceptionsTokenizer final : public Tokenizer {
 public:
  ExceptionsTokenizer(regexp::Pattern exceptions, std::shared_ptr<const Tokenizer> remaining)
      : exceptions_(std::move(exceptions)), remaining_(std::move(remaining)) {}

  TokenStream Tokenize(std::string_view input) const override;

 private:
  regexp::Pattern exceptions_;
  std::shared_ptr<const Tokenizer> remaining_;  // never null
};

Result<std::shared_ptr<const Tokenizer>> NewExceptionsTokenizer(const boost::json::object& config,
                                                                 registry::Cache& cache);

}  // namespace nimbo::analysis::tokenizer
