#include "util/json_parse.h"

#include <boost/json/error.hpp>
#include <boost/json/parser.hpp>

#include "util/text_form.h"

namespace nimbo {
namespace {

// Deep enough for any real document, shallow enough that building and
// destroying the value cannot exhaust the stack.
constexpr size_t kMaxDepth = 1000;

}  // namespace

Result<boost::json::value> ParseJson(std::string_view text) {
  boost::json::parse_options options;
  options.max_depth = kMaxDepth;
  boost::json::parser parser(boost::json::storage_ptr(), options);
  boost::system::error_code ec;
  const size_t used = parser.write_some(text.data(), text.size(), ec);
  if (!ec && used < text.size()) {
    return Fail("invalid character " + Quote(text.substr(used, 1)) + " after top-level value at offset " +
                std::to_string(used));
  }
  if (!ec) return parser.release();
  if (ec == boost::json::error::too_deep) return Fail("exceeded max depth of " + std::to_string(kMaxDepth));
  if (used >= text.size()) return Fail("unexpected end of JSON input");
  return Fail("invalid character " + Quote(text.substr(used, 1)) + " at offset " + std::to_string(used) + " (" +
              ec.message() + ")");
}

std::optional<double> JsonNumber(const boost::json::value& value) {
  if (!value.is_number()) return std::nullopt;
  boost::system::error_code ec;
  const double number = value.to_number<double>(ec);
  if (ec) return std::nullopt;
  return number;
}

}  // namespace nimbo
