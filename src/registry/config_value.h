#pragma once
// Reading component configurations: maps of JSON values in which a value of
// the wrong JSON kind counts as absent and numbers are doubles.

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <optional>
#include <string_view>

namespace nimbo::registry {

// The views and pointers below borrow from `config`.
std::optional<std::string_view> ConfigString(const boost::json::object& config, std::string_view key);
const boost::json::array* ConfigList(const boost::json::object& config, std::string_view key);
std::optional<double> ConfigNumber(const boost::json::object& config, std::string_view key);
std::optional<bool> ConfigBool(const boost::json::object& config, std::string_view key);

// The dynamic type name of a decoded JSON value, as messages print it:
// "string", "float64", "bool", "[]interface {}", "map[string]interface {}"
// and "<nil>" for null.
std::string_view JsonTypeName(const boost::json::value& value);

// Copies `value` with every number turned into a double, the form in which
// configurations keep numbers.
boost::json::value NumbersAsDoubles(const boost::json::value& value);

}  // namespace nimbo::registry
