/*
 * Builds the "web" tokenizer as an exception tokenizer: four fixed patterns keep e-mail addresses,
 * URLs, handles and hashtags whole, and the rest of the text goes to the "unicode" tokenizer. The
 * configuration it is given is ignored; a new one is passed to NewExceptionsTokenizer.
 */
#include "analysis/tokenizer/web_tokenizer.h"

#include <boost/json/array.hpp>

#include "analysis/tokenizer/exception_tokenizer.h"

namespace nimbo::analysis::tokenizer {
namespace {

// Tried in this order at every position (leftmost-first).
constexpr const char* kEmail =
    R"re((?:[a-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\.[a-z0-9!#$%&'*+/=?^_`{|}~-]+)*|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))re";
constexpr const char* kUrl =
    R"re((?i)\b((?:[a-z][\w-]+:(?:/{1,3}|[a-z0-9%])|www\d{0,3}[.]|[a-z0-9.\-]+[.][a-z]{2,4}/)(?:[^\s()<>]+|\(([^\s()<>]+|(\([^\s()<>]+\)))*\))+(?:\(([^\s()<>]+|(\([^\s()<>]+\)))*\)|[^\s`!()\[\]{};:'".,<>?«»“”‘’])))re";
// "@" with 1 to 15 ASCII letters, digits or underscores; a longer name keeps its first 15, and the
// rest goes to the inner tokenizer.
constexpr const char* kHandle = R"re(@([a-zA-Z0-9_]){1,15})re";
// "#" with one or more ASCII letters, digits or underscores: "#tag!" gives "#tag".
constexpr const char* kHashtag = R"re(#([a-zA-Z0-9_])+)re";

}  // namespace

Result<std::shared_ptr<const Tokenizer>> NewWebTokenizer(const boost::json::object&, registry::Cache& cache) {
  boost::json::object config;
  // Array order is the order of the joined alternation, so at one position an e-mail is tried
  // before a URL.
  config["exceptions"] = boost::json::array{kEmail, kUrl, kHandle, kHashtag};
  config["tokenizer"] = "unicode";
  // Each call compiles the joined patterns anew; compile and lookup errors come back unchanged.
  return NewExceptionsTokenizer(config, cache);
}

}  // namespace nimbo::analysis::tokenizer
