/*
 * Writes an explanation tree as compact JSON through a JsonWriter, or as indented text through the
 * recursive writeIndented. Its memory is estimated by summing over the tree.
 */
#include "search/explanation.h"


#include "util/json_writer.h"

namespace nimbo::search {

void Explanation::WriteJson(JsonWriter& w) const {
  w.BeginObject().Key("value").Double(Value).Key("message").String(Message);
  if (!Children.empty()) {
    w.Key("children").BeginArray();
    for (const auto& child : Children) child.WriteJson(w);
    w.EndArray();
  }
  w.EndObject();
}

namespace {

void indent(std::string& out, int depth) {
  out.push_back('\n');
  out.append(static_cast<size_t>(depth) * 2, ' ');
}

void writeIndented(const Explanation& e, std::string& out, int depth) {
  out.push_back('{');
  indent(out, depth + 1);
  out += "\"value\": ";
  JsonWriter value;
  // Formatting through a JsonWriter makes the number match the compact form written by WriteJson.
  value.Double(e.Value);
  out += value.str();
  out.push_back(',');
  indent(out, depth + 1);
  out += "\"message\": ";
  AppendJsonString(out, e.Message);
  if (!e.Children.empty()) {
    out.push_back(',');
    indent(out, depth + 1);
    out += "\"children\": [";
    for (size_t i = 0; i < e.Children.size(); ++i) {
      if (i > 0) out.push_back(',');
      indent(out, depth + 2);
      // Children go two levels deeper, one for the "children" key and one for the array. At depth
      // 0, "value" is indented 2 spaces, each child's '{' 4 spaces and the child's own fields 6.
      writeIndented(e.Children[i], out, depth + 2);
    }
    indent(out, depth + 1);
    out.push_back(']');
  }
  indent(out, depth);
  out.push_back('}');
}

}  // namespace

std::string Explanation::String() const {
  std::string out;
  writeIndented(*this, out, 0);
  return out;
}

uint64_t Explanation::Size() const {
  uint64_t size = sizeof(Explanation) + 8 + Message.size();
  for (const auto& child : Children) size += child.Size();
  return size;
}

}  // namespace nimbo::search
