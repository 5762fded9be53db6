/*
 * Fills the tokenizer registry: the tokenizers that take no configuration get a constructor that
 * ignores its arguments and builds a new instance each time, while "regexp", "exception" and "web"
 * read their configuration.
 */
#include "analysis/tokenizer/register_tokenizers.h"

#include <memory>

#include "analysis/tokenizer/character_run_tokenizer.h"
#include "analysis/tokenizer/exception_tokenizer.h"
#include "analysis/tokenizer/regexp_tokenizer.h"
#include "analysis/tokenizer/single_tokenizer.h"
#include "analysis/tokenizer/unicode_tokenizer.h"
#include "analysis/tokenizer/web_tokenizer.h"
#include "registry/components.h"
#include "registry/config_value.h"

namespace nimbo::analysis::tokenizer {
namespace {

using TokenizerResult = Result<std::shared_ptr<const Tokenizer>>;

// A constructor for a tokenizer that takes no configuration.
template <typename T, typename... Args>
registry::Constructor<Tokenizer> fixed(Args... args) {
  // args are captured by value, so the predicate pointer given for "whitespace" or "letter" lives
  // inside the constructor and reaches every instance it builds.
  return [args...](const boost::json::object&, registry::Cache&) -> TokenizerResult {
    return std::make_shared<const T>(args...);
  };
}

TokenizerResult newRegexpTokenizer(const boost::json::object& config, registry::Cache&) {
  auto expr = registry::ConfigString(config, "regexp");
  // Without a "regexp" string there is nothing to compile, so construction fails.
  if (!expr) return Fail("must specify regexp");
  auto pattern = regexp::Pattern::Compile(*expr);
  // A pattern that does not compile fails construction with the compiler's message.
  if (!pattern) return Fail("unable to build regexp tokenizer: " + pattern.error().message());
  return std::make_shared<const RegexpTokenizer>(*std::move(pattern));
}

}  // namespace

void RegisterTokenizers() {
  registry::Register<Tokenizer>("unicode", fixed<UnicodeTokenizer>());
  // The predicate keeps non-space code points, so tokens are runs between white space.
  registry::Register<Tokenizer>("whitespace", fixed<CharacterRunTokenizer>(&IsNotSpace));
  // The predicate keeps letters, so digits and punctuation end a run.
  registry::Register<Tokenizer>("letter", fixed<CharacterRunTokenizer>(&IsLetter));
  registry::Register<Tokenizer>("single", fixed<SingleTokenTokenizer>());
  registry::Register<Tokenizer>("regexp", newRegexpTokenizer);
  registry::Register<Tokenizer>("exception", NewExceptionsTokenizer);
  // "web" builds an exception tokenizer whose inner tokenizer is looked up as "unicode" through
  // the cache.
  registry::Register<Tokenizer>("web", NewWebTokenizer);
}

}  // namespace nimbo::analysis::tokenizer
