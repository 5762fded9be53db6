#pragma once
// The tokenizer "web": e-mail addresses (lower-case only), URLs (any case),
// @handles and #hashtags are tokens as they stand; the text between them is
// cut by the tokenizer named "unicode" of the same cache.

#include <memory>

#include "analysis/tokenizer.h"
#include "registry/component_kind.h"

namespace nimbo::analysis::tokenizer {

Result<std::shared_ptr<const Tokenizer>> NewWebTokenizer(const boost::json::object& config, registry::Cache& cache);

}  // namespace nimbo::analysis::tokenizer
