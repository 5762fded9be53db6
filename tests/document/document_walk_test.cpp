/*
 * Maps JSON documents through an index mapping with MapDocument and checks which fields come out,
 * with their encoded kind, array positions and option bits, and which of their names the composite
 * would take. walk parses the mapping, registers the analyzer and date-time parser factories once,
 * and maps the document into a FieldListDocument whose id is "doc". It then snapshots each field
 * into a FieldView and sorts the views, so expectations do not depend on visiting order. The tests
 * cover dynamic mapping, explicit properties with renamed fields, disabled types and subtrees, geo
 * points, bare values, and values that fail to convert and are dropped.
 */
#include "document/document_walk.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

#include "analysis/analyzer/custom_analyzer.h"
#include "analysis/datetime/layouts_parser.h"
#include "mapping/index_mapping_impl.h"

namespace nimbo::document {
namespace {

struct FieldView {
  std::string name;
  // The field's one-letter encoded type, as seen in these tests: 't', 'n', 'd', 'b' or 'g'.
  char kind;
  std::vector<uint64_t> positions;
  // Option bits as returned by bits(), compared as plain numbers.
  uint32_t options;
  bool operator==(const FieldView&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FieldView& f) {
  out << "{" << f.name << " " << f.kind << " [";
  for (auto p : f.positions) out << p << ",";
  return out << "] " << f.options << "}";
}

struct Walked {
  std::vector<FieldView> fields;  // sorted by name, then positions
  // Set only inside the composite visit, so it stays false when the document has no composite.
  bool hasAll = false;
  std::set<std::string> inAll;    // field names "_all" takes
};

Walked walk(const std::string& mappingJson, const std::string& documentJson) {
  // Initializing a function-local static runs the lambda on the first call only, so the factories
  // are registered once per process.
  static const bool registered = [] {
    analysis::analyzer::RegisterCustomAnalyzer();
    analysis::datetime::RegisterDateTimeParsers();
    return true;
  }();
  (void)registered;
  auto mapping = mapping::IndexMappingImpl::Parse(mappingJson);
  // A mapping that fails to parse stops the run with the parser's message.
  NIMBO_CHECK_MSG(mapping.has_value(), mapping.error().message());
  FieldListDocument document("doc");
  MapDocument(**mapping, document, boost::json::parse(documentJson));
  Walked out;
  std::vector<std::string> names;
  document.VisitFields([&](analysed::Field& field) {
    out.fields.push_back({std::string(field.Name()), field.EncodedFieldType(), field.ArrayPositions(),
                          field.Options().bits()});
    // Names are kept in visit order for the composite check below. An array contributes its name
    // once per element.
    names.emplace_back(field.Name());
  });
  // Sorting by name and then by positions gives array elements such as m at {0,0}, {0,1} and {1,0}
  // a fixed order.
  std::sort(out.fields.begin(), out.fields.end(), [](const FieldView& a, const FieldView& b) {
    return std::tie(a.name, a.positions) < std::tie(b.name, b.positions);
  });
  document.VisitComposite([&](analysed::CompositeField& composite) {
    out.hasAll = composite.Name() == "_all";
    auto* all = dynamic_cast<FilteredCompositeField*>(&composite);
    // Each field name is put to the composite's own Includes test, so inAll holds exactly the
    // names it would take.
    for (const auto& name : names) {
      if (all->Includes(name)) out.inAll.insert(name);
    }
  });
  return out;
}

// Options of the dynamic mappings: store, index, doc values, plus term
// vectors for text.
constexpr uint32_t kDynamicText = 15;
constexpr uint32_t kDynamic = 11;

TEST(DocumentWalk, DefaultMappingMapsEveryKindDynamically) {
  // The null member produces no field, and the date-shaped string becomes a datetime field, 'd',
  // rather than text.
  auto walked = walk("{}", R"({"name":"word","age":42,"ok":true,"born":"2001-02-03","nothing":null})");
  EXPECT_EQ(walked.fields, (std::vector<FieldView>{{"age", 'n', {}, kDynamic},
                                                   {"born", 'd', {}, kDynamic},
                                                   {"name", 't', {}, kDynamicText},
                                                   {"ok", 'b', {}, kDynamic}}));
  EXPECT_TRUE(walked.hasAll);
  // Under the default mapping, every dynamically mapped field is taken by _all.
  EXPECT_EQ(walked.inAll, (std::set<std::string>{"age", "born", "name", "ok"}));
}

TEST(DocumentWalk, TopLevelIdentifierMemberIsLeftOut) {
  // Only the top-level "_id" member is left out. The nested one maps like any other member, as
  // "a._id".
  auto walked = walk("{}", R"({"_id":"other","name":"w","a":{"_id":"kept"}})");
  EXPECT_EQ(walked.fields,
            (std::vector<FieldView>{{"a._id", 't', {}, kDynamicText}, {"name", 't', {}, kDynamicText}}));
}

TEST(DocumentWalk, ArraysRecordPositionsAndObjectsExtendThePath) {
  // Each array level adds one index to the positions, so m[1][0] gets {1,0}. Object nesting joins
  // names with a dot, so "a.b".
  auto walked = walk("{}", R"({"tags":["x","y"],"m":[[1,2],[3]],"a":{"b":"c"}})");
  EXPECT_EQ(walked.fields, (std::vector<FieldView>{{"a.b", 't', {}, kDynamicText},
                                                   {"m", 'n', {0, 0}, kDynamic},
                                                   {"m", 'n', {0, 1}, kDynamic},
                                                   {"m", 'n', {1, 0}, kDynamic},
                                                   {"tags", 't', {0}, kDynamicText},
                                                   {"tags", 't', {1}, kDynamicText}}));
}

TEST(DocumentWalk, ExplicitMappingsNamesAndIncludeInAll) {
  const std::string mapping = R"({"default_mapping":{"properties":{
      "doc":{"properties":{"title":{"fields":[{"name":"t2","type":"text","index":true,"include_in_all":true}]}}},
      "secret":{"fields":[{"type":"text","index":true,"store":true,"include_in_all":false}]},
      "count":{"fields":[{"type":"number","index":true,"include_in_all":true}]},
      "gone":{"enabled":false}}}})";
  auto walked = walk(mapping, R"({"doc":{"title":"hi"},"secret":"s","count":"not a number","gone":{"x":1}})");
  // The title field is renamed by its field name to "doc.t2". The string under the number mapping
  // for count produces no field. The disabled "gone" subtree is skipped whole.
  EXPECT_EQ(walked.fields, (std::vector<FieldView>{{"doc.t2", 't', {}, 1}, {"secret", 't', {}, 3}}));
  // secret has include_in_all false, and count never became a field, so only doc.t2 is taken.
  EXPECT_EQ(walked.inAll, (std::set<std::string>{"doc.t2"}));
}

TEST(DocumentWalk, NonDynamicMappingKeepsOnlyExplicitFields) {
  const std::string mapping = R"({"default_mapping":{"dynamic":false,"properties":{
      "kept":{"fields":[{"type":"text","index":true,"include_in_all":true}]}}}})";
  // With dynamic false, the unmapped "dropped" and "n" produce nothing.
  auto walked = walk(mapping, R"({"kept":"yes","dropped":"no","n":5})");
  EXPECT_EQ(walked.fields, (std::vector<FieldView>{{"kept", 't', {}, 1}}));
}

TEST(DocumentWalk, GeoPointsFromObjectsAndStrings) {
  const std::string mapping = R"({"default_mapping":{"properties":{
      "loc":{"fields":[{"type":"geopoint","index":true,"include_in_all":true}]},
      "where":{"fields":[{"type":"geopoint","index":true,"include_in_all":true}]}}}})";
  // An object with lat and lon becomes one geo point, and its members are still mapped dynamically
  // as numbers. A coordinate string is accepted too.
  auto walked = walk(mapping, R"({"loc":{"lat":1,"lon":2},"where":"41.12,-71.34"})");
  auto offTheGlobe = walk(mapping, R"({"where":[500,1],"loc":"95,10"})");
  // Coordinates off the globe yield no field at all, neither a geo point nor a dynamic fallback.
  EXPECT_TRUE(offTheGlobe.fields.empty());
  EXPECT_EQ(walked.fields, (std::vector<FieldView>{{"loc", 'g', {}, 1},
                                                   {"loc.lat", 'n', {}, kDynamic},
                                                   {"loc.lon", 'n', {}, kDynamic},
                                                   {"where", 'g', {}, 1}}));
}

TEST(DocumentWalk, TypeSelectionAndDisabledTypes) {
  const std::string mapping = R"({"types":{
      "book":{"properties":{"title":{"fields":[{"type":"text","index":true,"include_in_all":true}]}},"dynamic":false},
      "hidden":{"enabled":false},
      "quiet":{"properties":{"_all":{"enabled":false}}}}})";
  // _type selects the "book" mapping, whose dynamic false drops "other".
  auto book = walk(mapping, R"({"_type":"book","title":"t","other":"o"})");
  EXPECT_EQ(book.fields, (std::vector<FieldView>{{"title", 't', {}, 1}}));

  // "_type" is walked like any member under the default type's mapping.
  auto numbered = walk(mapping, R"({"_type":7,"title":"t"})");
  // No type matched, so title is mapped dynamically with kDynamicText instead of through book's
  // explicit field.
  EXPECT_EQ(numbered.fields, (std::vector<FieldView>{{"_type", 'n', {}, kDynamic}, {"title", 't', {}, kDynamicText}}));

  auto hidden = walk(mapping, R"({"_type":"hidden","title":"t"})");
  // A disabled type maps nothing and adds no composite.
  EXPECT_TRUE(hidden.fields.empty());
  EXPECT_FALSE(hidden.hasAll);

  auto quiet = walk(mapping, R"({"_type":"quiet","title":"t"})");
  EXPECT_EQ(quiet.fields.size(), 2u);
  // Disabling _all under properties removes the composite, while title and _type are still mapped.
  EXPECT_FALSE(quiet.hasAll);
}

TEST(DocumentWalk, BareValuesGetAnEmptyName) {
  // A document that is not an object maps to one field whose name is empty.
  EXPECT_EQ(walk("{}", R"("just text")").fields, (std::vector<FieldView>{{"", 't', {}, kDynamicText}}));
  EXPECT_EQ(walk("{}", "12").fields, (std::vector<FieldView>{{"", 'n', {}, kDynamic}}));
  auto nothing = walk("{}", "null");
  EXPECT_TRUE(nothing.fields.empty());
  // null maps no field, but the composite is still added.
  EXPECT_TRUE(nothing.hasAll);
}

TEST(DocumentWalk, DatesOutsideTheRangeAreSkippedButStillExcluded) {
  const std::string mapping = R"({"default_mapping":{"properties":{
      "when":{"fields":[{"type":"datetime","index":true}]}}}})";
  auto walked = walk(mapping, R"({"when":["2001-02-03","3000-01-01","not a date"]})");
  // The out-of-range date and the unparsable string are skipped. The kept value keeps array
  // position 0, and the values after it are not renumbered.
  EXPECT_EQ(walked.fields, (std::vector<FieldView>{{"when", 'd', {0}, 1}}));
  // The mapping sets no include_in_all, and "when" is not taken by _all.
  EXPECT_EQ(walked.inAll, (std::set<std::string>{}));
}

}  // namespace
}  // namespace nimbo::document
