/*
 * Tests for parsing, validating, writing back and querying index mappings. Each test registers the
 * test components first, then parses JSON through `parse` or `ParseIndexMapping` and checks the
 * result in one of three ways: the exact text `MarshalJson` writes, the error message from parsing
 * or `Validate`, or the answers of lookups such as analyzer names for paths and fields. Tests that
 * change mapping settings set them just before parsing and reset them to `{}` before any
 * assertion. An `ASSERT` that returns early therefore cannot leave the changed settings in place
 * for later tests.
 */
#include "mapping/index_mapping_impl.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "analysis/date_time_parser.h"
#include "mapping/settings.h"
#include "test_components.h"

namespace nimbo::mapping {
namespace {

class IndexMappingTest : public ::testing::Test {
 protected:
  // Runs before every test, so that component types the mappings name (such as `test_wrap` and
  // `test_space`) can be resolved while parsing and validating.
  void SetUp() override { testing::RegisterTestComponents(); }

  // A failed parse records a non-fatal failure with its message and yields nullptr, so callers
  // `ASSERT_NE(im, nullptr)` before use; gtest evaluates the streamed `im.error()` only in the
  // failure branch, where an error exists.
  static std::shared_ptr<IndexMappingImpl> parse(std::string_view json) {
    auto im = ParseIndexMappingImpl(json);
    EXPECT_TRUE(im.has_value()) << im.error().message();
    return im ? *im : nullptr;
  }
};

// The exact text a mapping with every default writes, key order included; the three `*_dynamic`
// flags are true here because the settings are at their defaults.
constexpr std::string_view kDefaultJson =
    R"({"default_mapping":{"enabled":true,"dynamic":true},"type_field":"_type","default_type":"_default",)"
    R"("default_analyzer":"standard","default_datetime_parser":"dateTimeOptional","default_field":"_all",)"
    R"("store_dynamic":true,"index_dynamic":true,"docvalues_dynamic":true,"analysis":{}})";

TEST_F(IndexMappingTest, EmptyObjectAndNullGiveEveryDefault) {
  EXPECT_EQ(NewIndexMapping()->MarshalJson(), kDefaultJson);
  // JSON null and an object padded with whitespace parse the same as `{}`: every one writes back
  // byte for byte as `kDefaultJson`.
  for (std::string_view body : {"{}", "null", " { } "}) {
    auto im = parse(body);
    ASSERT_NE(im, nullptr);
    EXPECT_EQ(im->MarshalJson(), kDefaultJson) << body;
    EXPECT_EQ(im->DefaultSearchField(), "_all");
    EXPECT_TRUE(im->Validate()) << body;
  }
}

TEST_F(IndexMappingTest, DynamicDefaultsFollowProcessSettings) {
  SetMappingSettings({.StoreDynamic = false, .IndexDynamic = true, .DocValuesDynamic = false});
  // The settings are read when the mapping is parsed: `im` keeps `StoreDynamic` false after the
  // reset, while a mapping made after the reset reports true.
  auto im = parse("{}");
  SetMappingSettings({});
  ASSERT_NE(im, nullptr);
  EXPECT_FALSE(im->StoreDynamic());
  EXPECT_TRUE(im->IndexDynamic());
  EXPECT_FALSE(im->DocValuesDynamic());
  EXPECT_TRUE(NewIndexMappingImpl()->StoreDynamic());
}

// Keys out of order, two field mappings on one property, nested levels,
// custom components (one tokenizer naming another defined after it) and
// integer numbers in configurations, which come back as doubles.
constexpr std::string_view kRichInput = R"({
  "analysis": {
    "analyzers": {"my": {"type": "custom", "tokenizer": "a_outer", "token_filters": []}},
    "tokenizers": {"a_outer": {"type": "test_wrap", "inner": "z_inner"},
                   "z_inner": {"inner": "test_space", "type": "test_wrap"}},
    "token_maps": {"words": {"type": "custom", "tokens": ["a", "b", 3]}},
    "date_time_parsers": {"ymd": {"type": "flexiblefmt", "layouts": ["2006/01/02"], "weight": 2.5}},
    "unknown_section": {"x": {}}
  },
  "default_analyzer": "my",
  "types": {
    "book": {
      "properties": {
        "title": {"fields": [
          {"docvalues": true, "type": "text", "analyzer": "my", "index": true, "store": true,
           "include_term_vectors": true, "include_in_all": true},
          {"name": "title_raw", "type": "text", "analyzer": "standard", "index": true, "store": false}]},
        "meta": {"dynamic": false, "struct_tag_key": "json", "default_analyzer": "standard",
                 "properties": {"published": {"fields": [
                   {"type": "datetime", "date_format": "ymd", "index": true, "skip_freq_norm": true}]}}}
      },
      "enabled": true
    }
  },
  "default_mapping": {"enabled": false},
  "type_field": "kind",
  "store_dynamic": false,
  "docvalues_dynamic": false,
  "default_field": "body",
  "misspelt_key": 1
})";

// Output order is fixed and independent of the input: top-level keys in one set order, `meta`
// before `title` by name, and field options in their own order. Options left false or unset are
// dropped, so `title_raw` loses `store:false`. Keys inside component configs are sorted (`inner`
// before `type`), and the analysis sections come as tokenizers, token_maps, analyzers,
// date_time_parsers. `unknown_section` and `misspelt_key` are dropped, and `index_dynamic` takes
// its default of true.
constexpr std::string_view kRichOutput =
    R"({"types":{"book":{"enabled":true,"dynamic":true,"properties":{)"
    R"("meta":{"enabled":true,"dynamic":false,"properties":{"published":{"enabled":true,"dynamic":true,)"
    R"("fields":[{"type":"datetime","index":true,"date_format":"ymd","skip_freq_norm":true}]}},)"
    R"("default_analyzer":"standard","struct_tag_key":"json"},)"
    R"("title":{"enabled":true,"dynamic":true,"fields":[)"
    R"({"type":"text","analyzer":"my","store":true,"index":true,"include_term_vectors":true,"include_in_all":true,"docvalues":true},)"
    R"({"name":"title_raw","type":"text","analyzer":"standard","index":true}]}}}},)"
    R"("default_mapping":{"enabled":false,"dynamic":true},"type_field":"kind","default_type":"_default",)"
    R"("default_analyzer":"my","default_datetime_parser":"dateTimeOptional","default_field":"body",)"
    R"("store_dynamic":false,"index_dynamic":true,"docvalues_dynamic":false,)"
    R"("analysis":{"tokenizers":{"a_outer":{"inner":"z_inner","type":"test_wrap"},)"
    R"("z_inner":{"inner":"test_space","type":"test_wrap"}},)"
    R"("token_maps":{"words":{"tokens":["a","b",3],"type":"custom"}},)"
    R"("analyzers":{"my":{"token_filters":[],"tokenizer":"a_outer","type":"custom"}},)"
    R"("date_time_parsers":{"ymd":{"layouts":["2006/01/02"],"type":"flexiblefmt","weight":2.5}}}})";

TEST_F(IndexMappingTest, RichMappingRoundTripsExactly) {
  auto im = parse(kRichInput);
  ASSERT_NE(im, nullptr);
  EXPECT_EQ(im->MarshalJson(), kRichOutput);
  EXPECT_TRUE(im->Validate()) << im->Validate().error().message();
  // Parsing the output again and writing it must give the same text, so `kRichOutput` is a fixed
  // point of the round trip.
  auto again = parse(kRichOutput);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->MarshalJson(), kRichOutput);

  // The custom components are live in the mapping's cache.
  auto tokens = im->AnalyzeText("my", "hello big world");
  // `a_outer` names `z_inner`, which is defined after it, yet "hello big world" still yields three
  // terms, the third "world"; that can only happen if both tokenizers were built.
  ASSERT_TRUE(tokens);
  ASSERT_EQ(tokens->size(), 3u);
  EXPECT_EQ((*tokens)[2].Term, "world");
  auto parser = im->DateTimeParserNamed("ymd");
  ASSERT_NE(parser, nullptr);
  EXPECT_TRUE(parser->ParseDateTime("2020/05/06"));
  // An empty name resolves to the mapping's default date time parser, while an unregistered name
  // gives nullptr rather than an error.
  EXPECT_NE(im->DateTimeParserNamed(""), nullptr);  // the default parser
  EXPECT_EQ(im->DateTimeParserNamed("nope"), nullptr);
}

TEST_F(IndexMappingTest, FieldMappingHasNoDefaults) {
  auto im = parse(R"({"default_mapping":{"properties":{"a":{"fields":[{"type":"text"}, null]}}}})");
  ASSERT_NE(im, nullptr);
  const auto& fields = im->DefaultMapping().Properties.at("a")->Fields;
  ASSERT_EQ(fields.size(), 2u);
  // A field mapping with no options has zero option bits and `IncludeInAll` false, unlike the
  // mappings `DynamicFieldMapping` makes. The `null` entry becomes an empty field mapping, written
  // back as `{}`.
  EXPECT_EQ(fields[0].Options().bits(), 0u);
  EXPECT_FALSE(fields[0].IncludeInAll);
  EXPECT_TRUE(fields[1].Type.empty());
  EXPECT_NE(im->MarshalJson().find(R"("fields":[{"type":"text"},{}])"), std::string::npos);
}

TEST_F(IndexMappingTest, NestedLevelsAreEnabledAndDynamicUnlessTheySayOtherwise) {
  // `dynamc` is a misspelt key. Outside strict mode it is ignored, so `b` keeps the defaults of
  // enabled and dynamic.
  auto im = parse(R"({"types":{"t":{"properties":{"a":{"properties":{"b":{"dynamc":false}}}}}, "x": null}})");
  ASSERT_NE(im, nullptr);
  const DocumentMapping& b = *im->TypeMapping().at("t").Properties.at("a")->Properties.at("b");
  EXPECT_TRUE(b.Enabled);
  EXPECT_TRUE(b.Dynamic);
  // A null type mapping becomes a default one.
  EXPECT_TRUE(im->TypeMapping().at("x").Dynamic);
}

TEST_F(IndexMappingTest, DecodeErrors) {
  const struct {
    std::string_view json;
    std::string_view message;
  } cases[] = {
      {"", "unexpected end of JSON input"},
      {"{", "unexpected end of JSON input"},
      {"x", "invalid character 'x' at offset 0"},
      {"{} x", "invalid character 'x' after top-level value"},
      {R"({"analysis":{"analyzers":{"a":{"type":"custom","n":-1e999}}}})", "number out of range of a double"},
      {"[]", R"(cannot unmarshal array into "index mapping" of type object)"},
      {R"({"store_dynamic":"yes"})", R"(cannot unmarshal string into "store_dynamic" of type bool)"},
      {R"({"default_field":1})", R"(cannot unmarshal number into "default_field" of type string)"},
      {R"({"types":[]})", R"(cannot unmarshal array into "types" of type object)"},
      {R"({"default_mapping":{"fields":{}}})", R"(cannot unmarshal object into "fields" of type array)"},
      {R"({"default_mapping":{"fields":[{"index":"yes"}]}})", R"(cannot unmarshal string into "index" of type bool)"},
      {R"({"default_mapping":{"properties":{"a":5}}})",
       R"(cannot unmarshal number into "a" of type document mapping object)"},
      {R"({"default_mapping":[]})", R"(cannot unmarshal array into "default_mapping" of type document mapping object)"},
      {R"({"types":{"t":true}})", R"(cannot unmarshal bool into "t" of type document mapping object)"},
      {R"({"analysis":{"analyzers":{"a":"custom"}}})", R"(cannot unmarshal string into "a" of type object)"},
  };
  // Each case must fail in `ParseIndexMapping` itself, before any validation. Messages name the
  // JSON kind found, the key or the `"index mapping"` root, and the expected type.
  for (const auto& c : cases) {
    auto im = ParseIndexMapping(c.json);
    ASSERT_FALSE(im) << c.json;
    EXPECT_EQ(im.error().message(), c.message) << c.json;
  }
}

TEST_F(IndexMappingTest, DeepNestingIsRefusedWithoutRecursingUnbounded) {
  // Each loop pass adds two JSON object levels. With 200 passes the depth is 1 + 2·200 + 1 = 402,
  // within the 512 limit; with 2000 passes it is 4002, which must be refused with the depth
  // message.
  std::string deep = R"({"default_mapping":)";
  for (int i = 0; i < 2000; ++i) deep += R"({"properties":{"a":)";
  deep += "{}";
  for (int i = 0; i < 2000; ++i) deep += "}}";
  deep += "}";
  auto im = ParseIndexMapping(deep);
  ASSERT_FALSE(im);
  EXPECT_EQ(im.error().message(), "JSON nests deeper than 512 levels");

  // Within the limit, a deep mapping parses, validates and writes back.
  std::string ok = R"({"default_mapping":)";
  for (int i = 0; i < 200; ++i) ok += R"({"properties":{"a":)";
  ok += "{}";
  for (int i = 0; i < 200; ++i) ok += "}}";
  ok += "}";
  auto parsed = ParseIndexMapping(ok);
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_TRUE((*parsed)->Validate());
  EXPECT_TRUE(ParseIndexMapping((*parsed)->MarshalJson()));
}

TEST_F(IndexMappingTest, StrictModeNamesTheInvalidKeys) {
  // Unknown keys are listed in input order (`[zz aa]`, not sorted). Each level of the mapping
  // (index, document, field) reports only its own unknown keys.
  SetMappingSettings({.MappingJSONStrict = true});
  auto top = ParseIndexMapping(R"({"zz":1,"aa":2})");
  auto doc = ParseIndexMapping(R"({"default_mapping":{"dynamc":false}})");
  auto field = ParseIndexMapping(R"({"default_mapping":{"fields":[{"tpye":"text"}]}})");
  SetMappingSettings({});
  ASSERT_FALSE(top);
  EXPECT_EQ(top.error().message(), "index mapping contains invalid keys: [zz aa]");
  ASSERT_FALSE(doc);
  EXPECT_EQ(doc.error().message(), "document mapping contains invalid keys: [dynamc]");
  ASSERT_FALSE(field);
  EXPECT_EQ(field.error().message(), "field mapping contains invalid keys: [tpye]");
}

TEST_F(IndexMappingTest, CustomAnalysisErrorsFailTheParse) {
  const struct {
    std::string_view json;
    std::string_view message;
  } cases[] = {
      {R"({"analysis":{"analyzers":{"a":{}}}})", "'type' property is not defined"},
      {R"({"analysis":{"analyzers":{"a":null}}})", "'type' property is not defined"},
      {R"({"analysis":{"analyzers":{"a":{"type":1}}}})", "'type' property must be a string, not float64"},
      {R"({"analysis":{"analyzers":{"a":{"type":"nope"}}}})", "no analyzer with name or type 'nope' registered"},
      {R"({"analysis":{"analyzers":{"a":{"type":"custom"}}}})", "error building analyzer: must specify tokenizer"},
      {R"({"analysis":{"tokenizers":{"t":{"type":[]}}}})",
       "cannot resolve 't' tokenizer type: 'type' property must be a string, not []interface {}"},
      // Two tokenizers naming each other never register.
      {R"({"analysis":{"tokenizers":{"p":{"type":"test_wrap","inner":"q"},"q":{"type":"test_wrap","inner":"p"}}}})",
       "error building tokenizer: no tokenizer with name or type 'q' registered"},
      {R"({"analysis":{"token_maps":{"m":{"type":"custom"}}}})",
       "error building token map: must specify filename or list of tokens for token map"},
      {R"({"analysis":{"date_time_parsers":{"d":{"type":"flexiblefmt","layouts":"x"}}}})",
       "error building date time parser: must specify layouts"},
  };
  // A bad custom component makes the parse itself fail rather than a later `Validate`. In the
  // `p`/`q` case, each tokenizer needs the other registered first, so neither ever is.
  for (const auto& c : cases) {
    auto im = ParseIndexMapping(c.json);
    ASSERT_FALSE(im) << c.json;
    EXPECT_EQ(im.error().message(), c.message) << c.json;
  }
}

TEST_F(IndexMappingTest, ValidationErrors) {
  const struct {
    std::string_view json;
    std::string_view message;
  } cases[] = {
      {R"({"default_analyzer":"nope"})", "no analyzer with name or type 'nope' registered"},
      {R"({"default_datetime_parser":"nope"})", "no date time parser with name or type 'nope' registered"},
      {R"({"default_datetime_parser":"flexiblefmt"})", "error building date time parser: must specify layouts"},
      {R"({"default_mapping":{"default_analyzer":"x1"}})", "no analyzer with name or type 'x1' registered"},
      {R"({"default_mapping":{"fields":[{"index":true}]}})", "unknown field type: ''"},
      {R"({"default_mapping":{"fields":[{"type":"string"}]}})", "unknown field type: 'string'"},
      {R"({"types":{"t":{"properties":{"a":{"fields":[{"type":"text","analyzer":"x2"}]}}}}})",
       "no analyzer with name or type 'x2' registered"},
      {R"({"types":{"t":{"fields":[{"type":"datetime","date_format":"x3"}]}}})",
       "no date time parser with name or type 'x3' registered"},
      // The analyzer of a field is checked before its type.
      {R"({"default_mapping":{"fields":[{"type":"bad","analyzer":"x4"}]}})",
       "no analyzer with name or type 'x4' registered"},
  };
  // These mappings parse without error and only `Validate` rejects them. It checks names against
  // both registered and custom components, down to the field mappings of types and their
  // properties.
  for (const auto& c : cases) {
    auto im = parse(c.json);
    ASSERT_NE(im, nullptr) << c.json;
    auto status = im->Validate();
    ASSERT_FALSE(status) << c.json;
    EXPECT_EQ(status.error().message(), c.message) << c.json;
  }
}

TEST_F(IndexMappingTest, AnalyzerNameForPath) {
  auto im = parse(R"({
    "default_analyzer": "dflt",
    "types": {
      "t": {"properties": {
        "a": {"properties": {"b": {"fields": [{"type": "text", "analyzer": "en"}]}}},
        "named": {"fields": [{"name": "alias", "type": "text", "analyzer": "fr"}]},
        "deep": {"default_analyzer": "de", "properties": {"x": {}}}
      }}
    },
    "default_mapping": {"properties": {"d": {"fields": [{"type": "text", "analyzer": "it"}]}}}
  })");
  ASSERT_NE(im, nullptr);
  const struct {
    std::string_view path;
    std::string_view analyzer;
  } cases[] = {
      {"a.b", "en"},       // unnamed field mapping of a type's property
      {"alias", "fr"},     // a field mapping named by the whole path
      {"d", "it"},         // the default mapping's exact sub-document
      {"deep.x", "de"},    // a type's default analyzer along the path
      {"deep.y", "de"},
      {"nothing", "dflt"}, // described by no mapping
      {"a.c", "dflt"},
  };
  for (const auto& c : cases) EXPECT_EQ(im->AnalyzerNameForPath(c.path), c.analyzer) << c.path;
}

TEST_F(IndexMappingTest, IndexingTimeAnalyzerAndDynamicFieldMappings) {
  auto im = parse(R"({"default_analyzer":"dflt","store_dynamic":false,"types":{"t":{"default_analyzer":"root",
    "properties":{"a":{"default_analyzer":"deep","properties":{"b":{}}},"c":{}}}}})");
  ASSERT_NE(im, nullptr);
  const DocumentMapping& root = im->MappingForType("t");
  // A type with no mapping of its own gets a reference to the default mapping, the same object,
  // not a copy.
  EXPECT_EQ(&im->MappingForType("other"), &im->DefaultMapping());
  FieldMapping named;
  named.Analyzer = "own";
  FieldMapping unnamed;
  const std::vector<std::string> ab{"a", "b"}, c{"c"};
  // Resolution order: first the field's own analyzer, then the deepest `default_analyzer` along
  // the path (`deep` on `a` for a.b). Next comes the root document's (`root` for c), and last the
  // index default (`dflt`) when the document mapping names none.
  EXPECT_EQ(im->AnalyzerNameForField(named, root, ab), "own");
  EXPECT_EQ(im->AnalyzerNameForField(unnamed, root, ab), "deep");
  EXPECT_EQ(im->AnalyzerNameForField(unnamed, root, c), "root");
  EXPECT_EQ(im->AnalyzerNameForField(unnamed, im->DefaultMapping(), c), "dflt");

  const FieldMapping text = im->DynamicFieldMapping(DynamicValueKind::Text);
  EXPECT_EQ(text.Type, "text");
  // A dynamic text field mapping differs from the other value kinds only by bit 4. Every kind has
  // `IncludeInAll` set, and no analyzer is named, so one is chosen by path at indexing time.
  EXPECT_EQ(text.Options().bits(), 1u | 4u | 8u);
  EXPECT_TRUE(text.IncludeInAll);
  EXPECT_TRUE(text.Analyzer.empty());
  const struct {
    DynamicValueKind kind;
    std::string_view type;
  } others[] = {{DynamicValueKind::DateTime, "datetime"},
                {DynamicValueKind::Number, "number"},
                {DynamicValueKind::Boolean, "boolean"}};
  for (const auto& other : others) {
    const FieldMapping fm = im->DynamicFieldMapping(other.kind);
    EXPECT_EQ(fm.Type, other.type);
    EXPECT_EQ(fm.Options().bits(), 1u | 8u) << other.type;
    EXPECT_TRUE(fm.IncludeInAll);
  }
}

TEST_F(IndexMappingTest, AddCustomRecordsOnlyWhatTheCacheAccepts) {
  auto im = NewIndexMappingImpl();
  boost::json::object bad{{"type", "custom"}};
  // A config the cache cannot build is rejected and nothing is recorded under the name. Adding the
  // same name twice fails once it has succeeded. The stored config is written back with its keys
  // sorted.
  auto failed = im->AddCustomAnalyzer("mine", bad);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "error building analyzer: must specify tokenizer");
  EXPECT_TRUE(im->CustomAnalysis().Analyzers.empty());

  boost::json::object good{{"type", "custom"}, {"tokenizer", "test_space"}, {"n", 1}};
  ASSERT_TRUE(im->AddCustomAnalyzer("mine", good));
  auto again = im->AddCustomAnalyzer("mine", good);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "analyzer named 'mine' already defined");
  EXPECT_NE(im->MarshalJson().find(R"("analysis":{"analyzers":{"mine":{"n":1,"tokenizer":"test_space","type":"custom"}}})"),
            std::string::npos);
  EXPECT_NE(im->AnalyzerNamed("mine"), nullptr);
}

TEST_F(IndexMappingTest, ConcurrentUsersOfOneMappingShareItsComponents) {
  auto im = parse(kRichInput);
  ASSERT_NE(im, nullptr);
  constexpr int kThreads = 6;
  std::vector<const analysis::Analyzer*> analyzers(kThreads);
  std::vector<const analysis::DateTimeParser*> parsers(kThreads);
  {
    // The `jthread`s join at the end of this block, so the checks below see every thread's
    // results.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        EXPECT_TRUE(im->Validate());
        analyzers[i] = im->AnalyzerNamed("standard").get();
        parsers[i] = im->DateTimeParserNamed("").get();
        EXPECT_EQ(im->AnalyzerNameForPath("title"), "my");
        EXPECT_TRUE(im->AnalyzeText("my", "a b"));
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_NE(analyzers[i], nullptr);
    // Equal pointers across all threads show that each name resolves to one shared instance, not
    // one per caller.
    EXPECT_EQ(analyzers[i], analyzers[0]);
    EXPECT_EQ(parsers[i], parsers[0]);
  }
}

TEST_F(IndexMappingTest, DocumentMappingBuilders) {
  DocumentMapping root;
  FieldMapping text;
  text.Type = "text";
  // `AddFieldMappingsAt` appends field mappings at a name. Adding fields to `b` after
  // `AddSubDocumentMapping` keeps the sub-document's `Dynamic` false and gives it one field.
  root.AddFieldMappingsAt("a", {text, text});
  DocumentMapping sub;
  sub.Dynamic = false;
  root.AddSubDocumentMapping("b", sub);
  root.AddFieldMappingsAt("b", {text});
  EXPECT_EQ(root.Properties.at("a")->Fields.size(), 2u);
  EXPECT_FALSE(root.Properties.at("b")->Dynamic);
  EXPECT_EQ(root.Properties.at("b")->Fields.size(), 1u);
  // `ClosestDocumentMapping` returns the deepest mapping along an existing prefix of the path,
  // while `DocumentMappingForPath` needs the whole path and gives nullptr. `SplitPath` keeps empty
  // segments between dots.
  EXPECT_EQ(root.ClosestDocumentMapping("b.c.d"), root.Properties.at("b").get());
  EXPECT_EQ(root.DocumentMappingForPath("b.c"), nullptr);
  EXPECT_EQ(SplitPath("a..b"), (std::vector<std::string>{"a", "", "b"}));

  // `Properties` holds pointers, yet clearing the copy's fields leaves the original's two, so
  // copying a `DocumentMapping` copies its sub-mappings instead of sharing them.
  DocumentMapping copy = root;
  copy.Properties.at("a")->Fields.clear();
  EXPECT_EQ(root.Properties.at("a")->Fields.size(), 2u);
}

}  // namespace
}  // namespace nimbo::mapping
