/*
 * Builds, copies, searches, decodes, writes and validates a tree of mappings in which each level
 * owns its children through unique_ptr in Properties. Path lookups walk a dotted path one element
 * at a time through Properties. The descend helper serves the two lookups that return a mapping,
 * while FieldDescribedByPath and DefaultAnalyzerForPath each walk in their own way. Parse,
 * WriteJson, Validate and the copy constructor recurse over the same tree.
 */
#include "mapping/document_mapping.h"

#include <utility>

#include "analysis/analyzer.h"
#include "mapping/json_decode.h"
#include "registry/cache.h"
#include "util/json_writer.h"

namespace nimbo::mapping {
namespace {

constexpr char kPathSeparator = '.';

}  // namespace

// Example: "a.b" gives ["a", "b"], "a." gives ["a", ""], and an empty path gives one empty
// element.
std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> elements;
  for (;;) {
    const size_t dot = path.find(kPathSeparator);
    elements.emplace_back(path.substr(0, dot));
    if (dot == std::string_view::npos) return elements;
    path.remove_prefix(dot + 1);
  }
}

// Copies each child as a new DocumentMapping, since unique_ptr members cannot be copied
// memberwise.
DocumentMapping::DocumentMapping(const DocumentMapping& other)
    : Enabled(other.Enabled),
      Dynamic(other.Dynamic),
      Fields(other.Fields),
      DefaultAnalyzer(other.DefaultAnalyzer),
      StructTagKey(other.StructTagKey) {
  for (const auto& [name, sub] : other.Properties) Properties.emplace(name, std::make_unique<DocumentMapping>(*sub));
}

DocumentMapping& DocumentMapping::operator=(const DocumentMapping& other) {
  // Copies into a temporary and move-assigns it, so a copy that throws leaves this mapping
  // unchanged.
  if (this != &other) *this = DocumentMapping(other);
  return *this;
}

void DocumentMapping::AddSubDocumentMapping(std::string_view property, DocumentMapping documentMapping) {
  // Replaces any sub-mapping already under that name, together with its fields and properties.
  Properties.insert_or_assign(std::string(property), std::make_unique<DocumentMapping>(std::move(documentMapping)));
}

void DocumentMapping::AddFieldMappingsAt(std::string_view property, std::vector<FieldMapping> fieldMappings) {
  auto it = Properties.find(property);
  if (it == Properties.end()) it = Properties.emplace(std::string(property), std::make_unique<DocumentMapping>()).first;
  for (FieldMapping& fm : fieldMappings) it->second->Fields.push_back(std::move(fm));
}

void DocumentMapping::AddFieldMapping(FieldMapping fieldMapping) { Fields.push_back(std::move(fieldMapping)); }

namespace {

// Follows `path` element by element through Properties, without splitting
// it into strings first (documents are mapped field by field with it): the
// deepest mapping reached and whether the whole path was.
std::pair<const DocumentMapping*, bool> descend(const DocumentMapping* current, std::string_view path) {
  // With Properties {a: {b}}, the path "a.b" gives {b, true} and "a.c" gives {a, false}.
  for (;;) {
    const size_t dot = path.find(kPathSeparator);
    auto it = current->Properties.find(path.substr(0, dot));
    if (it == current->Properties.end()) return {current, false};
    current = it->second.get();
    if (dot == std::string_view::npos) return {current, true};
    path.remove_prefix(dot + 1);
  }
}

}  // namespace

const DocumentMapping* DocumentMapping::DocumentMappingForPath(std::string_view path) const {
  const auto [mapping, whole] = descend(this, path);
  return whole ? mapping : nullptr;
}

const DocumentMapping* DocumentMapping::ClosestDocumentMapping(std::string_view path) const {
  return descend(this, path).first;
}

// Consumes leading elements while they name properties. The last element, or the unmatched rest of
// the path, is then looked for first as a property, whose unnamed or same-named field is returned.
// Failing that, it is matched against the Name of a field under any other property. Example: for
// "user.full", the walk enters user; if user has no property "full", a field named "full" under
// user's property "fn" is returned.
const FieldMapping* DocumentMapping::FieldDescribedByPath(std::string_view path) const {
  const DocumentMapping* current = this;
  // A property named by the first element takes the rest of the path,
  // whatever that gives.
  for (size_t dot = path.find(kPathSeparator); dot != std::string_view::npos; dot = path.find(kPathSeparator)) {
    auto it = current->Properties.find(path.substr(0, dot));
    if (it == current->Properties.end()) break;
    current = it->second.get();
    path.remove_prefix(dot + 1);
  }
  if (auto it = current->Properties.find(path); it != current->Properties.end()) {
    for (const FieldMapping& fm : it->second->Fields) {
      if (fm.Name.empty() || fm.Name == path) return &fm;
    }
  }
  for (const auto& [name, sub] : current->Properties) {
    // That property was already searched above.
    if (name == path) continue;
    for (const FieldMapping& fm : sub->Fields) {
      if (fm.Name == path) return &fm;
    }
  }
  return nullptr;
}

// Example: the root names "std", a names none and a.b names "kw". The path [a, b, c] starts with
// "std", keeps it at a, takes "kw" at b and stops at the missing c.
std::string DocumentMapping::DefaultAnalyzerForPath(std::span<const std::string> path) const {
  std::string answer = DefaultAnalyzer;
  const DocumentMapping* current = this;
  for (const std::string& element : path) {
    auto it = current->Properties.find(element);
    if (it == current->Properties.end()) break;
    current = it->second.get();
    if (!current->DefaultAnalyzer.empty()) answer = current->DefaultAnalyzer;
  }
  return answer;
}

// Keys it does not know are gathered and passed to CheckInvalidKeys with strict after the loop; a
// value of the wrong kind fails at once.
Result<DocumentMapping> DocumentMapping::Parse(const boost::json::value& json, bool strict, std::string_view key) {
  DocumentMapping dm;
  NIMBO_ASSIGN_OR_RETURN(auto object, DecodeObject(json, key, "document mapping object"));
  if (object == nullptr) return dm;
  std::vector<std::string> invalidKeys;
  for (const auto& member : *object) {
    const std::string_view key = member.key();
    const boost::json::value& value = member.value();
    if (key == "fields") {
      // A null "fields" leaves the list empty.
      if (value.is_null()) continue;
      if (!value.is_array()) {
        return Fail("cannot unmarshal " + std::string(JsonKindName(value)) + " into \"fields\" of type array");
      }
      for (const boost::json::value& element : value.get_array()) {
        NIMBO_ASSIGN_OR_RETURN(auto fm, FieldMapping::Parse(element, strict));
        dm.Fields.push_back(std::move(fm));
      }
    } else if (key == "properties") {
      NIMBO_ASSIGN_OR_RETURN(auto properties, DecodeObject(value, key, "object"));
      if (properties == nullptr) continue;
      for (const auto& property : *properties) {
        // Each property is parsed recursively, with its own name as the error key.
        NIMBO_ASSIGN_OR_RETURN(auto sub, Parse(property.value(), strict, property.key()));
        dm.Properties.insert_or_assign(std::string(property.key()), std::make_unique<DocumentMapping>(std::move(sub)));
      }
    } else {
      Status status;
      if (key == "dynamic") status = DecodeBool(value, key, dm.Dynamic);
      else if (key == "enabled") status = DecodeBool(value, key, dm.Enabled);
      else if (key == "struct_tag_key") status = DecodeString(value, key, dm.StructTagKey);
      else if (key == "default_analyzer") status = DecodeString(value, key, dm.DefaultAnalyzer);
      else invalidKeys.emplace_back(key);
      if (!status) return Fail(status.error());
    }
  }
  NIMBO_RETURN_IF_ERROR(CheckInvalidKeys("document mapping", invalidKeys, strict));
  return dm;
}

// enabled and dynamic are always written; the other members only when not empty, with properties
// in name order.
void DocumentMapping::WriteJson(JsonWriter& writer) const {
  writer.BeginObject();
  writer.Key("enabled").Bool(Enabled);
  writer.Key("dynamic").Bool(Dynamic);
  if (!Properties.empty()) {
    writer.Key("properties").BeginObject();
    for (const auto& [name, sub] : Properties) {
      writer.Key(name);
      sub->WriteJson(writer);
    }
    writer.EndObject();
  }
  if (!Fields.empty()) {
    writer.Key("fields").BeginArray();
    for (const FieldMapping& fm : Fields) fm.WriteJson(writer);
    writer.EndArray();
  }
  if (!DefaultAnalyzer.empty()) writer.Key("default_analyzer").String(DefaultAnalyzer);
  if (!StructTagKey.empty()) writer.Key("struct_tag_key").String(StructTagKey);
  writer.EndObject();
}

// Recurses depth first, and the first failure wins.
Status DocumentMapping::Validate(registry::Cache& cache) const {
  if (!DefaultAnalyzer.empty()) {
    NIMBO_RETURN_IF_ERROR(cache.Named<analysis::Analyzer>(DefaultAnalyzer));
  }
  for (const auto& [name, sub] : Properties) NIMBO_RETURN_IF_ERROR(sub->Validate(cache));
  for (const FieldMapping& fm : Fields) NIMBO_RETURN_IF_ERROR(fm.Validate(cache));
  return {};
}

}  // namespace nimbo::mapping
