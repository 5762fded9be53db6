// libFuzzer target for reading queries: the input is JSON text, read,
// parsed as a query, validated and written back. What a valid query wrote
// must read back, and whatever reads back must write the same again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analysis/datetime/layouts_parser.h"
#include "search/query/parse_query.h"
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
  auto json = ParseJson(text);
  if (!json) return;
  auto query = ParseQuery(*json);
  if (!query) return;
  const bool valid = (*query)->Validate().has_value();
  const std::string first = Written(**query);

  auto again = ParseJson(first);
  Check(again.has_value());
  auto reread = ParseQuery(*again);
  Check(reread.has_value() || !valid);
  if (!reread) return;
  (void)(*reread)->Validate();
  Check(Written(**reread) == first);
}

}  // namespace
}  // namespace nimbo::search

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Query date-times are read by a registered parser.
  nimbo::analysis::datetime::RegisterDateTimeParsers();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nimbo::search::FuzzOne(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
