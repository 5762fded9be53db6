#pragma once
// Compact JSON output in the system's wire form: members in the order the
// caller writes them, "<" ">" "&" escaped as \u003c \u003e \u0026, byte
// arrays as padded Base64, doubles in their shortest round-trip digits.
// Parsed values (boost::json) are written with object keys in sorted order,
// as maps are.
//
// Usage:
//   JsonWriter w;
//   w.BeginObject().Key("status").String("ok").EndObject();
//   std::string body = w.Take();

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace boost::json {
class value;
}

namespace nimbo {

class JsonWriter {
 public:
  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);

  JsonWriter& String(std::string_view value);
  JsonWriter& Int(int64_t value);
  JsonWriter& Uint(uint64_t value);
  // NaN and infinities have no JSON form; they are written as null.
  JsonWriter& Double(double value);
  JsonWriter& Bool(bool value);
  JsonWriter& Null();
  JsonWriter& Bytes(std::span<const uint8_t> value);
  // Inserts already-encoded JSON as one value.
  JsonWriter& Raw(std::string_view json);
  JsonWriter& Value(const boost::json::value& value);

  const std::string& str() const { return out_; }
  std::string Take() { return std::move(out_); }

 private:
  void beforeValue();

  std::string out_;
  // One entry per open container: whether it already holds a member.
  std::vector<bool> hasMember_;
  bool afterKey_ = false;
};

// Appends `s` as a JSON string literal (quotes included).
void AppendJsonString(std::string& out, std::string_view s);
// Standard Base64 with padding.
std::string Base64Encode(std::span<const uint8_t> bytes);

}  // namespace nimbo
