/*
 * Turns a parsed JSON value into the fields of a FieldListDocument under an index mapping.
 * MapDocument picks the type mapping, and a Walk descends through objects and arrays. The walk
 * keeps the dotted path and the array positions as shared stacks, which every added field copies.
 * At each value, explicit field mappings apply when an exact sub-document mapping exists, and
 * dynamic defaults apply only when none does. Names kept out of "_all" collect in excluded_, which
 * finish hands to the "_all" composite after the walk.
 */
#include "document/document_walk.h"

#include <boost/json/value.hpp>
#include <set>
#include <string>
#include <vector>

#include "analysis/date_time_parser.h"
#include "document/boolean_field.h"
#include "document/date_time_field.h"
#include "document/filtered_composite_field.h"
#include "document/geo_point_field.h"
#include "document/numeric_field.h"
#include "document/text_field.h"
#include "geo/geo.h"
#include "mapping/document_mapping.h"
#include "mapping/field_mapping.h"
#include "util/json_parse.h"

namespace nimbo::document {
namespace {

using mapping::DocumentMapping;
using mapping::DynamicValueKind;
using mapping::FieldMapping;

// The "_all" composite is indexed and keeps term vectors but is not stored.
constexpr analysed::FieldIndexingOptions kAllOptions(analysed::FieldIndexingOptions::kIndexField |
                                                  analysed::FieldIndexingOptions::kIncludeTermVectors);

// Callers must have checked is_string; the view points into the JSON value and lives only as long
// as it does.
std::string_view stringOf(const boost::json::value& value) {
  const auto& s = value.get_string();
  return {s.data(), s.size()};
}

// The document's type: the string at the dotted type field, else the
// default type; a view into `data` or the mapping.
std::string_view documentType(const mapping::IndexMapping& mapping, const boost::json::value& data) {
  const boost::json::value* current = &data;
  std::string_view rest = mapping.TypeField();
  // With type field "meta.kind" and data {"meta":{"kind":"book"}}, the loop steps into "meta",
  // then "kind", and returns "book". A missing member, a non-object step or a non-string end falls
  // back to the default type.
  for (;;) {
    const size_t dot = rest.find('.');
    const std::string_view part = rest.substr(0, dot);
    if (!current->is_object()) return mapping.DefaultType();
    const auto* next = current->get_object().if_contains(part);
    if (next == nullptr) return mapping.DefaultType();
    current = next;
    if (dot == std::string_view::npos) break;
    rest = rest.substr(dot + 1);
  }
  return current->is_string() ? stringOf(*current) : mapping.DefaultType();
}

class Walk {
 public:
  Walk(const mapping::IndexMapping& mapping, const DocumentMapping& root, FieldListDocument& document)
      : mapping_(mapping), root_(root), document_(document) {}

  // Objects extend path_ and arrays extend arrayPositions_, so array elements keep their parent's
  // path: every element of "tags" is named "tags" and told apart by position.
  void walk(const boost::json::value& value) {
    switch (value.kind()) {
      case boost::json::kind::object:
        for (const auto& member : value.get_object()) {
          // "_id" names the identifier field the engines add to every
          // document; a top-level member of that name would give the
          // document a second identifier, under which it would then be
          // found, fetched and replaced.
          if (path_.empty() && member.key() == kIDFieldName) continue;
          path_.emplace_back(member.key());
          process(member.value());
          path_.pop_back();
        }
        break;
      case boost::json::kind::array: {
        // Positions count from 0 and nest: element 2 of an array inside element 1 has positions
        // [1, 2].
        uint64_t i = 0;
        for (const auto& element : value.get_array()) {
          arrayPositions_.push_back(i++);
          process(element);
          arrayPositions_.pop_back();
        }
        break;
      }
      // A bare null adds nothing, and a scalar at the root reaches process with an empty path.
      case boost::json::kind::null:
        break;
      default:
        process(value);
    }
  }

  // Adds "_all" unless the type disables a sub-document mapping of that
  // name.
  void finish() {
    const DocumentMapping* all = root_.DocumentMappingForPath("_all");
    if (all != nullptr && !all->Enabled) return;
    document_.AddField(std::make_unique<FilteredCompositeField>("_all", true, std::set<std::string, std::less<>>{},
                                                                std::move(excluded_), kAllOptions));
  }

 private:
  void process(const boost::json::value& value) {
    // Mappings are looked up by dotted path only; array positions never change which mapping
    // applies.
    const std::string pathString = joined(path_.size());
    const DocumentMapping* exact = root_.DocumentMappingForPath(pathString);
    const DocumentMapping* closest = root_.ClosestDocumentMapping(pathString);
    // A disabled exact mapping drops the value and, for objects and arrays, everything below it,
    // because walk is never reached.
    if (exact != nullptr && !exact->Enabled) return;
    const bool dynamic = closest != nullptr && closest->Dynamic;

    switch (value.kind()) {
      case boost::json::kind::null:
        return;
      case boost::json::kind::bool_:
        // When an exact mapping exists only its field mappings apply, so an exact mapping with no
        // fields adds nothing even under a dynamic parent.
        if (exact != nullptr) {
          for (const auto& fm : exact->Fields) applyBoolean(fm, value.get_bool());
        } else if (dynamic) {
          applyBoolean(mapping_.DynamicFieldMapping(DynamicValueKind::Boolean), value.get_bool());
        }
        return;
      case boost::json::kind::int64:
      case boost::json::kind::uint64:
      case boost::json::kind::double_:
      {
        // Every number kind of the parser converts to a double.
        const double number = JsonNumber(value).value_or(0.0);
        if (exact != nullptr) {
          for (const auto& fm : exact->Fields) applyNumber(fm, number);
        } else if (dynamic) {
          applyNumber(mapping_.DynamicFieldMapping(DynamicValueKind::Number), number);
        }
        return;
      }
      case boost::json::kind::string:
        if (exact != nullptr) {
          for (const auto& fm : exact->Fields) {
            // A geopoint mapping passes the JSON value to ExtractGeoPoint. Every other type goes
            // to applyString, which ignores types other than text and datetime.
            if (fm.Type == "geopoint") {
              applyGeoPoint(fm, value);
            } else {
              applyString(fm, stringOf(value));
            }
          }
        } else if (dynamic) {
          applyDynamicString(stringOf(value));
        }
        return;
      case boost::json::kind::object:
      case boost::json::kind::array:
        if (exact != nullptr) {
          for (const auto& fm : exact->Fields) {
            // An object or array can itself be a point, and it is still walked afterwards, so its
            // members can add fields of their own.
            if (fm.Type == "geopoint") applyGeoPoint(fm, value);
          }
        }
        walk(value);
        return;
    }
  }

  void applyDynamicString(std::string_view text) {
    // Without this parser a dynamic string adds no field, not even text. With it, a string that
    // parses becomes a date-time, and any other string becomes text.
    auto parser = mapping_.DateTimeParserNamed("");
    if (!parser) return;
    if (auto instant = parser->ParseDateTime(text)) {
      applyDateTime(mapping_.DynamicFieldMapping(DynamicValueKind::DateTime), *instant);
    } else {
      applyString(mapping_.DynamicFieldMapping(DynamicValueKind::Text), text);
    }
  }

  void applyString(const FieldMapping& fm, std::string_view text) {
    if (fm.Type == "text") {
      // The analyzer is resolved for each field from the field mapping, the type root and the
      // current path.
      const std::string analyzerName = mapping_.AnalyzerNameForField(fm, root_, path_);
      std::string name = fieldName(fm);
      document_.AddField(std::make_unique<TextField>(name, arrayPositions_, std::string(text), fm.Options(),
                                                     mapping_.AnalyzerNamed(analyzerName)));
      excludeUnlessInAll(fm, std::move(name));
    } else if (fm.Type == "datetime") {
      auto parser = mapping_.DateTimeParserNamed(fm.DateFormat);
      // An unknown date format or an unparsable string adds nothing, and the name is not put into
      // excluded_.
      if (!parser) return;
      if (auto instant = parser->ParseDateTime(text)) applyDateTime(fm, *instant);
    }
  }

  void applyNumber(const FieldMapping& fm, double number) {
    if (fm.Type != "number") return;
    std::string name = fieldName(fm);
    document_.AddField(std::make_unique<NumericField>(name, arrayPositions_, number, fm.Options()));
    excludeUnlessInAll(fm, std::move(name));
  }

  void applyBoolean(const FieldMapping& fm, bool value) {
    if (fm.Type != "boolean") return;
    std::string name = fieldName(fm);
    document_.AddField(std::make_unique<BooleanField>(name, arrayPositions_, value, fm.Options()));
    excludeUnlessInAll(fm, std::move(name));
  }

  void applyDateTime(const FieldMapping& fm, const Instant& instant) {
    if (fm.Type != "datetime") return;
    std::string name = fieldName(fm);
    // An instant outside the representable range adds no field; the
    // exclusion from "_all" still holds for the name.
    if (auto field = DateTimeField::New(name, arrayPositions_, instant, fm.Options())) {
      document_.AddField(std::move(*field));
    }
    excludeUnlessInAll(fm, std::move(name));
  }

  void applyGeoPoint(const FieldMapping& fm, const boost::json::value& value) {
    auto point = geo::ExtractGeoPoint(value);
    // A point off the globe has no Morton code; it is skipped like one that
    // was not found.
    if (!point || !geo::CheckLon(point->Lon) || !geo::CheckLat(point->Lat)) return;
    std::string name = fieldName(fm);
    document_.AddField(std::make_unique<GeoPointField>(name, arrayPositions_, point->Lon, point->Lat, fm.Options()));
    excludeUnlessInAll(fm, std::move(name));
  }

  void excludeUnlessInAll(const FieldMapping& fm, std::string name) {
    if (!fm.IncludeInAll) excluded_.insert(std::move(name));
  }

  // The path string, or for a named field mapping its parent path followed
  // by the name.
  std::string fieldName(const FieldMapping& fm) const {
    // At path a.b.c, a mapping named "x" gives "a.b.x" and an unnamed one gives "a.b.c"; at
    // top-level path "c", "x" gives "x".
    if (fm.Name.empty()) return joined(path_.size());
    if (path_.size() <= 1) return fm.Name;
    return joined(path_.size() - 1) + "." + fm.Name;
  }

  std::string joined(size_t elements) const {
    std::string out;
    for (size_t i = 0; i < elements; ++i) {
      if (i > 0) out += '.';
      out += path_[i];
    }
    return out;
  }

  const mapping::IndexMapping& mapping_;
  const DocumentMapping& root_;
  FieldListDocument& document_;
  std::vector<std::string> path_;
  std::vector<uint64_t> arrayPositions_;
  // Seeded with "_id" so the identifier field is never folded into "_all".
  std::set<std::string, std::less<>> excluded_{std::string(kIDFieldName)};
};

}  // namespace

void MapDocument(const mapping::IndexMapping& mapping, FieldListDocument& document, const boost::json::value& data) {
  // The type mapping is chosen once for the whole document; a disabled type yields no fields and
  // no "_all".
  const DocumentMapping& root = mapping.MappingForType(documentType(mapping, data));
  if (!root.Enabled) return;
  Walk walk(mapping, root, document);
  walk.walk(data);
  // finish must run last, because "_all" needs the complete exclusion set.
  walk.finish();
}

}  // namespace nimbo::document
