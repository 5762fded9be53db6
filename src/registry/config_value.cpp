/*
 * Typed lookups into a component configuration, where a missing key and a value of another JSON
 * kind both give an empty result. Also here: a type name for messages and a deep copy that turns
 * integers into doubles; every lookup shares one local find.
 */
#include "registry/config_value.h"

#include <vector>

namespace nimbo::registry {
namespace {

// Null when the key is absent; otherwise a pointer into `config`, valid while `config` is
// unchanged.
const boost::json::value* find(const boost::json::object& config, std::string_view key) {
  auto it = config.find(key);
  return it == config.end() ? nullptr : &it->value();
}

}  // namespace

std::optional<std::string_view> ConfigString(const boost::json::object& config, std::string_view key) {
  const boost::json::value* value = find(config, key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  const boost::json::string& s = value->get_string();
  // The view points at the string stored in `config`, not at a copy.
  return std::string_view(s.data(), s.size());
}

const boost::json::array* ConfigList(const boost::json::object& config, std::string_view key) {
  const boost::json::value* value = find(config, key);
  return value != nullptr && value->is_array() ? &value->get_array() : nullptr;
}

std::optional<double> ConfigNumber(const boost::json::object& config, std::string_view key) {
  const boost::json::value* value = find(config, key);
  if (value == nullptr || !value->is_number()) return std::nullopt;
  // Integers stored as int64 or uint64 count as numbers too and are converted here.
  return value->to_number<double>();
}

std::optional<bool> ConfigBool(const boost::json::object& config, std::string_view key) {
  const boost::json::value* value = find(config, key);
  if (value == nullptr || !value->is_bool()) return std::nullopt;
  return value->get_bool();
}

std::string_view JsonTypeName(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: return "<nil>";
    case boost::json::kind::bool_: return "bool";
    case boost::json::kind::int64:
    case boost::json::kind::uint64:
    case boost::json::kind::double_: return "float64";
    case boost::json::kind::string: return "string";
    case boost::json::kind::array: return "[]interface {}";
    case boost::json::kind::object: return "map[string]interface {}";
  }
  // Reached only for a kind that none of the cases above names.
  return "<nil>";
}

boost::json::value NumbersAsDoubles(const boost::json::value& value) {
  // Iterative copy: configurations arrive from clients and may nest deeply.
  struct Frame {
    const boost::json::value* from;
    boost::json::value* to;
  };
  boost::json::value result;
  std::vector<Frame> stack{{&value, &result}};
  while (!stack.empty()) {
    Frame frame = stack.back();
    stack.pop_back();
    const boost::json::value& from = *frame.from;
    switch (from.kind()) {
      case boost::json::kind::int64:
      case boost::json::kind::uint64:
        *frame.to = from.to_number<double>();
        break;
      case boost::json::kind::array: {
        // The array is sized before any child pointer is taken, so the frames pushed below write
        // into slots that no later resize can move.
        boost::json::array& to = frame.to->emplace_array();
        to.resize(from.get_array().size());
        for (size_t i = 0; i < to.size(); ++i) stack.push_back({&from.get_array()[i], &to[i]});
        break;
      }
      case boost::json::kind::object: {
        boost::json::object& to = frame.to->emplace_object();
        // All keys are inserted first, as nulls, so no insertion after the pointers are taken can
        // move the values they point at; {"a":1,"b":[2]} gets both slots before either child frame
        // runs.
        for (const auto& member : from.get_object()) to[member.key()] = nullptr;
        for (const auto& member : from.get_object()) stack.push_back({&member.value(), &to[member.key()]});
        break;
      }
      default:
        *frame.to = from;
    }
  }
  return result;
}

}  // namespace nimbo::registry
