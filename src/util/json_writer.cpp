/*
 * Builds compact JSON text by appending one token per call. hasMember_ holds one flag per open
 * object or array, recording whether a comma is due before the next element, and afterKey_ keeps
 * the value after a key from getting one. Value walks a parsed boost::json tree and writes object
 * members sorted by key, so equal trees produce equal text. AppendJsonString and Base64Encode are
 * standalone helpers for escaping strings and encoding bytes.
 */
#include "util/json_writer.h"

#include <algorithm>
#include <boost/json/value.hpp>
#include <cmath>

#include "util/text_form.h"
#include "util/utf8.h"

namespace nimbo {

void JsonWriter::beforeValue() {
  // A value right after its key already follows the colon and takes no comma.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  // At top level the stack is empty and nothing is separated. Example: in [1,2] the first Int sees
  // false, writes no comma and sets the flag, and the second writes ','.
  if (!hasMember_.empty()) {
    if (hasMember_.back()) out_ += ',';
    hasMember_.back() = true;
  }
}

JsonWriter& JsonWriter::BeginObject() {
  beforeValue();
  out_ += '{';
  hasMember_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  // The closing brace follows the last member directly, so beforeValue is not called. The flag
  // pushed by the matching BeginObject is dropped.
  out_ += '}';
  hasMember_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  beforeValue();
  out_ += '[';
  hasMember_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  out_ += ']';
  hasMember_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  // Calling beforeValue here separates this key from the previous member with a comma.
  beforeValue();
  AppendJsonString(out_, key);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
  beforeValue();
  AppendJsonString(out_, value);
  return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
  beforeValue();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Uint(uint64_t value) {
  beforeValue();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Double(double value) {
  beforeValue();
  // NaN and infinities have no JSON form and are written as null.
  if (std::isfinite(value)) {
    AppendJsonDouble(out_, value);
  } else {
    out_ += "null";
  }
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  beforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  beforeValue();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::Bytes(std::span<const uint8_t> value) {
  beforeValue();
  // Bytes become a base64 JSON string. The alphabet has no characters that need escaping.
  out_ += '"';
  out_ += Base64Encode(value);
  out_ += '"';
  return *this;
}

JsonWriter& JsonWriter::Raw(std::string_view json) {
  beforeValue();
  // The text is appended as given; nothing here checks that it is one complete JSON value.
  out_.append(json);
  return *this;
}

JsonWriter& JsonWriter::Value(const boost::json::value& value) {
  switch (value.kind()) {
    case boost::json::kind::null: return Null();
    case boost::json::kind::bool_: return Bool(value.get_bool());
    case boost::json::kind::int64: return Int(value.get_int64());
    case boost::json::kind::uint64: return Uint(value.get_uint64());
    case boost::json::kind::double_: return Double(value.get_double());
    case boost::json::kind::string: return String(value.get_string());
    case boost::json::kind::array:
      BeginArray();
      for (const auto& element : value.get_array()) Value(element);
      return EndArray();
    case boost::json::kind::object: {
      const auto& object = value.get_object();
      std::vector<const boost::json::key_value_pair*> members;
      members.reserve(object.size());
      for (const auto& member : object) members.push_back(&member);
      // Keys compare as byte strings, so "B" sorts before "a".
      std::sort(members.begin(), members.end(),
                [](auto* a, auto* b) { return a->key() < b->key(); });
      BeginObject();
      for (const auto* member : members) {
        Key(member->key());
        Value(member->value());
      }
      return EndObject();
    }
  }
  return *this;
}

void AppendJsonString(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Bytes from 0x80 up start multi-byte sequences and are decoded whole, so valid UTF-8 passes
    // through unchanged.
    if (c >= 0x80) {
      const DecodedRune d = DecodeRune(s.substr(i));
      if (!d.valid) {
        out += "\\ufffd";  // invalid bytes become the replacement character
        // Only one byte is skipped so decoding resumes at the next byte; two stray bytes give two
        // replacement characters.
        i += 1;
      } else if (d.rune == 0x2028 || d.rune == 0x2029) {
        out += d.rune == 0x2028 ? "\\u2028" : "\\u2029";
        i += d.length;
      } else {
        out.append(s.substr(i, d.length));
        i += d.length;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == '<' || c == '>' || c == '&') {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  out += '"';
}

std::string Base64Encode(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Every three input bytes, and any final partial group, take four characters. Five bytes reserve
  // (5+2)/3*4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // Three bytes form a 24-bit number, read off as four 6-bit indexes from the high end.
    const uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One leftover byte gives two characters and "=="; two leftover bytes give three characters and
  // "=". Example: four bytes leave one after the loop and yield 4 + 4 = 8 characters.
  if (i + 1 == bytes.size()) {
    const uint32_t n = bytes[i] << 16;
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == bytes.size()) {
    const uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[n >> 18];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

}  // namespace nimbo
