/*
 * Serializes tokens through JsonWriter. Each token becomes one object holding its offsets, term,
 * position, numeric type and keyword flag, and a stream becomes an array of those objects in
 * stream order.
 */
#include "analysis/token.h"

#include <span>

#include "util/json_writer.h"

namespace nimbo::analysis {

void WriteTokenJson(JsonWriter& writer, const Token& token) {
  // The term is handed to Bytes as raw bytes, so a term that is not valid UTF-8 still serializes.
  const auto* bytes = reinterpret_cast<const uint8_t*>(token.Term.data());
  writer.BeginObject()
      .Key("start").Int(token.Start)
      .Key("end").Int(token.End)
      .Key("term").Bytes(std::span<const uint8_t>(bytes, token.Term.size()))
      .Key("position").Int(token.Position)
      .Key("type").Int(static_cast<int>(token.Type))
      .Key("keyword").Bool(token.KeyWord)
      .EndObject();
}

void WriteTokenStreamJson(JsonWriter& writer, const TokenStream& tokens) {
  writer.BeginArray();
  for (const Token& token : tokens) WriteTokenJson(writer, token);
  writer.EndArray();
}

}  // namespace nimbo::analysis
