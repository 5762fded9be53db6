/*
 * Parses text into a JSON object, strips every "display_order" member by a recursive walk over
 * objects and arrays, and returns either the object or the object written back as text.
 */
#include "http/mapping/cleanse_json.h"

#include <boost/json/value.hpp>

#include "mapping/json_decode.h"
#include "util/json_parse.h"
#include "util/json_writer.h"

namespace nimbo::http::mapping {
namespace {

void removeDisplayOrder(boost::json::value& value) {
  if (boost::json::object* object = value.if_object()) {
    // The member is erased before the loop, so the removed value is never walked.
    object->erase("display_order");
    for (auto& member : *object) removeDisplayOrder(member.value());
  } else if (boost::json::array* array = value.if_array()) {
    for (boost::json::value& element : *array) removeDisplayOrder(element);
  }
}

}  // namespace

Result<boost::json::object> CleanseJSONObject(std::string_view bytes) {
  NIMBO_ASSIGN_OR_RETURN(auto parsed, ParseJson(bytes));
  boost::json::object* object = parsed.if_object();
  if (object == nullptr) {
    return Fail("cannot read a JSON " + std::string(nimbo::JsonKindName(parsed)) + " as an object");
  }
  // The walk runs over the whole parsed value. The object pointer still points into parsed, and
  // the cleansed object is moved out of it afterwards.
  removeDisplayOrder(parsed);
  return std::move(*object);
}

Result<std::string> CleanseJSON(std::string_view bytes) {
  NIMBO_ASSIGN_OR_RETURN(auto cleansed, CleanseJSONObject(bytes));
  JsonWriter writer;
  writer.Value(boost::json::value(std::move(cleansed)));
  return writer.Take();
}

}  // namespace nimbo::http::mapping
