// libFuzzer target for the query-string syntax: the input is the text of a
// query string. Parsing must give a query or an error, never crash or hang;
// a parsed query must validate or fail cleanly, and its written form must
// read back through the JSON reader and write the same again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/datetime/layouts_parser.h"
#include "search/query/parse_query.h"
#include "search/query/query_string_parser.h"
#include "util/json_parse.h"
#include "util/json_writer.h"

namespace nimbo::search {
namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Written(const Query& query) {
  JsonWriter w;
  query.WriteJson(w);
  return w.Take();
}

void FuzzOne(std::string_view text) {
  auto query = ParseQueryString(text);
  if (!query) {
    Check(!query.error().message().empty());
    return;
  }
  (void)(*query)->Validate();
  const std::string first = Written(**query);
  auto json = ParseJson(first);
  Check(json.has_value());
  auto reread = ParseQuery(*json);
  Check(reread.has_value());
  Check(Written(**reread) == first);
}

}  // namespace
}  // namespace nimbo::search

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Dates in comparisons are read by a registered parser.
  nimbo::analysis::datetime::RegisterDateTimeParsers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nimbo::search::FuzzOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
