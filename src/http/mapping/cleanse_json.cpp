#include "http/mapping/cleanse_json.h"

#include <boost/json/value.hpp>

#include "mapping/json_decode.h"
#include "util/json_writer.h"

namespace nimbo::http::mapping {
namespace {

void removeDisplayOrder(boost::json::value& value) {
  if (boost::json::object* object = value.if_object()) {
    object->erase("display_order");
    for (auto& member : *object) removeDisplayOrder(member.value());
  } else if (boost::json::array* array = value.if_array()) {
    for (boost::json::value& element : *array) removeDisplayOrder(element);
  }
}

}  // namespace

Result<std::string> CleanseJSON(std::string_view bytes) {
  auto parsed = nimbo::mapping::ParseJson(bytes);
  if (!parsed) return Fail(parsed.error());
  if (!parsed->is_object()) {
    return Fail("cannot read a JSON " + std::string(nimbo::mapping::JsonKindName(*parsed)) + " as an object");
  }
  removeDisplayOrder(*parsed);
  JsonWriter writer;
  writer.Value(*parsed);
  return writer.Take();
}

}  // namespace nimbo::http::mapping
