// Sort keys: parsing and writing, per-hit sort values and the comparison
// of hits.

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>
#include <limits>

#include "geo/geo.h"
#include "numeric/float_sortable.h"
#include "numeric/prefix_coded.h"
#include "search/document_match.h"
#include "search/sort_doc_id.h"
#include "search/sort_field.h"
#include "search/sort_geo_distance.h"
#include "search/sort_order.h"
#include "search/sort_parse.h"
#include "search/sort_score.h"
#include "util/json_writer.h"

namespace nimbo::search {
namespace {

// Renders one key with its own WriteJson, so the tests compare the exact JSON text produced.
std::string written(const SearchSort& key) {
  JsonWriter w;
  key.WriteJson(w);
  return w.Take();
}

std::string written(const SortOrder& order) {
  JsonWriter w;
  order.WriteJson(w);
  return w.Take();
}

Result<std::unique_ptr<SearchSort>> parse(std::string_view json) {
  return ParseSearchSortJSON(boost::json::parse(json));
}

// Shift 0 gives the full-precision code of a number; a larger shift gives the coarser code of the
// same number that the tests feed in beside it.
std::string number(int64_t value, unsigned shift = 0) { return numeric::MustNewPrefixCodedInt64(value, shift); }

// A leading "-" makes a key descending and a leading "+" is dropped. "_score" and "_id" pick the
// special keys, and anything else names a field, even an empty name.
TEST(SortParseTest, StringForms) {
  struct Case {
    std::string text;
    std::string written;
    bool desc;
  };
  const Case cases[] = {
      {"-_score", "\"-_score\"", true}, {"_score", "\"_score\"", false}, {"+_id", "\"_id\"", false},
      {"-_id", "\"-_id\"", true},       {"+name", "\"name\"", false},    {"-", "\"-\"", true},
      {"-name", "\"-name\"", true},     {"", "\"\"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto key = ParseSearchSortString(c.text);
    EXPECT_EQ(written(*key), c.written);
    EXPECT_EQ(key->Descending(), c.desc);
  }
  EXPECT_NE(dynamic_cast<SortScore*>(ParseSearchSortString("-_score").get()), nullptr);
  EXPECT_NE(dynamic_cast<SortDocID*>(ParseSearchSortString("_id").get()), nullptr);
  const auto plus = ParseSearchSortString("+name");
  ASSERT_NE(dynamic_cast<SortField*>(plus.get()), nullptr);
  EXPECT_EQ(dynamic_cast<SortField&>(*plus).Field, "name");
  const auto minus = ParseSearchSortString("-");
  ASSERT_NE(dynamic_cast<SortField*>(minus.get()), nullptr);
  EXPECT_EQ(dynamic_cast<SortField&>(*minus).Field, "");
}

// A key with only default options writes back as a short string. Otherwise it is written as an
// object whose keys follow a fixed order, whatever the input order. A non-boolean desc such as
// "yes" leaves the key ascending, and a location array is read as [lon, lat].
TEST(SortParseTest, ObjectFormsWriteBackInTheirShortestForm) {
  const std::pair<std::string, std::string> cases[] = {
      {R"("-age")", R"("-age")"},
      {R"({"by":"id","desc":true})", R"("-_id")"},
      {R"({"by":"score"})", R"("_score")"},
      {R"({"by":"score","desc":"yes"})", R"("_score")"},
      // Options that are not strings keep their defaults.
      {R"({"by":"field","field":"f","type":7,"mode":null,"missing":true})", R"("f")"},
      {R"({"by":"field","field":"f","type":"auto","mode":"default","missing":"last","desc":true})", R"("-f")"},
      {R"({"by":"field","field":"f","desc":true,"missing":"first","mode":"max","type":"number"})",
       R"({"by":"field","field":"f","desc":true,"missing":"first","mode":"max","type":"number"})"},
      {R"({"type":"date","field":"f","by":"field","mode":"min"})",
       R"({"by":"field","field":"f","mode":"min","type":"date"})"},
      {R"({"by":"field","field":"f","type":"string"})", R"({"by":"field","field":"f","type":"string"})"},
      {R"({"by":"geo_distance","field":"g","location":{"lat":2.5,"lon":-1},"unit":"km","desc":true})",
       R"({"by":"geo_distance","field":"g","location":{"lon":-1,"lat":2.5},"unit":"km","desc":true})"},
      {R"({"by":"geo_distance","field":"g","location":[3,4]})",
       R"({"by":"geo_distance","field":"g","location":{"lon":3,"lat":4}})"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    auto key = parse(in);
    ASSERT_TRUE(key) << key.error().message();
    EXPECT_EQ(written(**key), out);
  }
}

// null fails like an empty object, and a non-string by fails like a missing one; a bare number or
// array fails before any field is read.
TEST(SortParseTest, Errors) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({})", "search sort must specify by"},
      {R"(null)", "search sort must specify by"},
      {R"({"by":3})", "search sort must specify by"},
      {R"({"by":"rank"})", "unknown search sort by: rank"},
      {R"({"by":"field","field":1})", "search sort mode field must specify field"},
      {R"({"by":"field","field":"f","type":"text"})", "unknown sort field type: text"},
      {R"({"by":"field","field":"f","mode":"median"})", "unknown sort field mode: median"},
      {R"({"by":"field","field":"f","missing":"middle"})", "unknown sort field missing: middle"},
      {R"({"by":"geo_distance","location":[1,2]})", "search sort mode geo_distance must specify field"},
      {R"({"by":"geo_distance","field":"g"})", "unable to parse geo_distance location"},
      {R"({"by":"geo_distance","field":"g","location":{"lat":1}})", "unable to parse geo_distance location"},
      {R"({"by":"geo_distance","field":"g","location":[1,2],"unit":"parsecs"})", "unknown distance unit: parsecs"},
      {R"(7)", "cannot unmarshal number into search sort"},
      {R"([])", "cannot unmarshal array into search sort"},
  };
  for (const auto& [in, message] : cases) {
    SCOPED_TRACE(in);
    auto key = parse(in);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error().message(), message);
  }
}

// The error names q, the first bad key, and not r, so parsing ends at the first failure.
TEST(SortParseTest, OrderStopsAtTheFirstBadKey) {
  auto order = ParseSortOrderJSON(boost::json::parse(R"(["a",{"by":"q"},{"by":"r"}])").as_array());
  ASSERT_FALSE(order);
  EXPECT_EQ(order.error().message(), "unknown search sort by: q");

  auto good = ParseSortOrderJSON(boost::json::parse(R"(["-a",{"by":"id"},"_score"])").as_array());
  ASSERT_TRUE(good);
  EXPECT_EQ(written(*good), R"(["-a","_id","_score"])");
  // String forms yield an order directly; there is no error path to check.
  EXPECT_EQ(written(ParseSortOrderStrings({"+b", "-_score"})), R"(["b","-_score"])");
  EXPECT_EQ(written(SortOrder::ByScoreDescending()), R"(["-_score"])");
}

// The sort value of one field key after the hit's doc values `terms`
// (delivered for field "f", with noise for another field).
std::string fieldValue(SortField& key, const std::vector<std::string>& terms) {
  // A term for another field comes before each "f" term, so a key that took foreign fields would
  // pick up "zzz" and fail the expectation.
  for (const auto& term : terms) {
    key.UpdateVisitor("other", "zzz");
    key.UpdateVisitor("f", term);
  }
  // Value reads the collected terms and, as ValueForgetsTheHitsTerms shows, starts the next hit
  // from nothing.
  return key.Value(DocumentMatch{});
}

TEST(SortFieldTest, ValueByTypeAndMode) {
  const std::string five = number(5);
  const std::string fiveCoarse = number(5, 4);
  const std::string seven = number(7);
  // Right shift byte for shift 32, wrong length: text, not a number.
  const std::string lookalike = "@b";
  struct Case {
    const char* name;
    SortFieldType type;
    SortFieldMode mode;
    std::vector<std::string> terms;
    std::string want;
  };
  // Auto keeps only full-precision codes when every term is numeric, keeps every term as text once
  // any text is present, and keeps coarse codes when nothing else exists. Number drops text, date
  // drops coarse codes, and a number key with no numbers falls back to the missing value.
  const Case cases[] = {
      {"default takes the first delivered", SortFieldAsString, SortFieldDefault, {"m", "a", "z"}, "m"},
      {"min", SortFieldAsString, SortFieldMin, {"m", "a", "z"}, "a"},
      {"max", SortFieldAsString, SortFieldMax, {"m", "a", "z"}, "z"},
      {"auto numeric keeps full precision only", SortFieldAuto, SortFieldMax, {seven, five, fiveCoarse}, seven},
      {"auto numeric min", SortFieldAuto, SortFieldMin, {seven, fiveCoarse, five}, five},
      {"auto mixed keeps every term", SortFieldAuto, SortFieldMax, {five, "abc", fiveCoarse}, "abc"},
      {"auto lookalike is text", SortFieldAuto, SortFieldMax, {five, lookalike}, lookalike},
      {"auto coarse codes only: all kept", SortFieldAuto, SortFieldDefault, {fiveCoarse}, fiveCoarse},
      {"string keeps coarse codes", SortFieldAsString, SortFieldMax, {five, fiveCoarse}, fiveCoarse},
      {"number drops text", SortFieldAsNumber, SortFieldMax, {"zz", five}, five},
      {"date drops coarse codes", SortFieldAsDate, SortFieldMin, {fiveCoarse, seven}, seven},
      {"number without numbers is missing", SortFieldAsNumber, SortFieldDefault, {"abc"}, std::string(HighTerm)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SortField key("f", false, c.type, c.mode);
    EXPECT_EQ(fieldValue(key, c.terms), c.want);
  }
}

TEST(SortFieldTest, MissingValueFollowsMissingAndDirection) {
  struct Case {
    bool desc;
    SortFieldMissing missing;
    std::string_view want;
  };
  // Missing last on an ascending key gives HighTerm so the hit sorts after the others; descending
  // flips this to LowTerm. Missing first gives the opposite value in each direction.
  const Case cases[] = {{false, SortFieldMissingLast, HighTerm},
                        {true, SortFieldMissingLast, LowTerm},
                        {false, SortFieldMissingFirst, LowTerm},
                        {true, SortFieldMissingFirst, HighTerm}};
  for (const auto& c : cases) {
    SortField key("f", c.desc, SortFieldAuto, SortFieldDefault, c.missing);
    EXPECT_EQ(fieldValue(key, {}), c.want) << c.desc << " " << c.missing;
  }
  // Reversing the default key makes it descending with missing first: a
  // hit without a value still lands after the others once the order is
  // read back the other way.
  SortField key("f", false);
  key.Reverse();
  EXPECT_TRUE(key.Desc);
  EXPECT_EQ(key.Missing, SortFieldMissingFirst);
  EXPECT_EQ(fieldValue(key, {}), HighTerm);
}

// The second call delivers no terms and gets the missing value, so the "b" and "a" of the first
// hit do not carry over.
TEST(SortFieldTest, ValueForgetsTheHitsTerms) {
  SortField key("f", false, SortFieldAsString, SortFieldMax);
  EXPECT_EQ(fieldValue(key, {"b", "a"}), "b");
  EXPECT_EQ(fieldValue(key, {}), HighTerm);
  EXPECT_EQ(fieldValue(key, {"a"}), "a");
}

// The point's Morton hash at full precision, the form whose exact distance the key computes.
std::string pointTerm(double lon, double lat) {
  return number(static_cast<int64_t>(geo::MortonHash(lon, lat)));
}

// Decodes the prefix code to an int64, then maps it back to the distance it encodes.
double decodedDistance(const std::string& value) {
  return numeric::Int64ToFloat64(*numeric::PrefixCodedInt64(value));
}

TEST(SortGeoDistanceTest, DistanceInUnitsAndMissingAsFarthest) {
  // The missing distance is the full-precision code of the largest int64, so no real distance
  // sorts above it.
  EXPECT_EQ(maxDistance, number(std::numeric_limits<int64_t>::max()));

  SortGeoDistance metres("g", false, 0, 0);
  metres.UpdateVisitor("g", pointTerm(1, 0));
  const double oneDegree = decodedDistance(metres.Value(DocumentMatch{}));
  // From the origin, one degree along the equator is about 111195 metres; the margin allows for
  // hash quantisation.
  EXPECT_NEAR(oneDegree, 111195, 200);

  auto km = parse(R"({"by":"geo_distance","field":"g","location":[0,0],"unit":"km"})");
  ASSERT_TRUE(km);
  // Coarser terms of the point come too and must not be taken for it.
  (*km)->UpdateVisitor("g", number(static_cast<int64_t>(geo::MortonHash(1, 0)), 9));
  (*km)->UpdateVisitor("g", pointTerm(1, 0));
  (*km)->UpdateVisitor("g", pointTerm(50, 50));
  // The coarse code and the (50,50) point do not change the result, which stays the (1,0) distance
  // scaled to kilometres.
  EXPECT_NEAR(decodedDistance((*km)->Value(DocumentMatch{})), oneDegree / 1000, 1e-6);

  // Near before far in byte order; no point is farther than any point,
  // whichever the direction.
  SortGeoDistance desc("g", true, 0, 0);
  desc.UpdateVisitor("g", pointTerm(0.5, 0));
  const std::string near = desc.Value(DocumentMatch{});
  desc.UpdateVisitor("g", pointTerm(10, 10));
  const std::string far = desc.Value(DocumentMatch{});
  desc.UpdateVisitor("g", "not a point");
  // A value that is not a point, or no value at all, gives maxDistance even though this key is
  // descending, unlike field keys, whose missing value flips with direction.
  EXPECT_EQ(desc.Value(DocumentMatch{}), maxDistance);
  EXPECT_EQ(desc.Value(DocumentMatch{}), maxDistance);
  // Encoded distances keep their numeric order as bytes, so nearer sorts before farther.
  EXPECT_LT(near, far);
  EXPECT_LT(far, maxDistance);
}

DocumentMatch hit(double score, std::vector<std::string> sort, uint64_t hitNumber) {
  DocumentMatch h;
  h.Score = score;
  h.Sort = std::move(sort);
  h.HitNumber = hitNumber;
  return h;
}

TEST(SortOrderTest, CompareKeyByKeyThenHitNumber) {
  // Descending score, then ascending field, then descending ID.
  auto order = ParseSortOrderStrings({"-_score", "name", "-_id"});
  // Cached per key: whether it is the score key and whether it is descending, as Compare expects
  // them.
  const auto isScore = order.CacheIsScore();
  const auto desc = order.CacheDescending();
  EXPECT_EQ(isScore, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(desc, (std::vector<bool>{true, false, true}));
  struct Case {
    DocumentMatch i, j;
    int want;
  };
  // The score key compares Score numerically, not the "_score" text in Sort. Case one is -1
  // because score 2 beats 1 when descending, despite the larger hit number. When every key ties,
  // the lower hit number comes first, and 0 results only when the hit numbers are equal too.
  const Case cases[] = {
      {hit(2, {"_score", "b", "x"}, 5), hit(1, {"_score", "a", "y"}, 1), -1},
      {hit(1, {"_score", "b", "x"}, 1), hit(1, {"_score", "a", "x"}, 2), 1},
      // Byte order: a byte above 0x7f sorts after ASCII.
      {hit(1, {"_score", "\xc3\xa9", "x"}, 1), hit(1, {"_score", "z", "x"}, 2), 1},
      {hit(1, {"_score", "a", "y"}, 2), hit(1, {"_score", "a", "x"}, 1), -1},
      {hit(1, {"_score", "a", "x"}, 1), hit(1, {"_score", "a", "x"}, 2), -1},
      {hit(1, {"_score", "a", "x"}, 3), hit(1, {"_score", "a", "x"}, 2), 1},
      {hit(1, {"_score", "a", "x"}, 3), hit(1, {"_score", "a", "x"}, 3), 0},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(order.Compare(isScore, desc, cases[n].i, cases[n].j), cases[n].want);
    // Swapping the hits must negate the result, which checks that Compare is antisymmetric.
    EXPECT_EQ(order.Compare(isScore, desc, cases[n].j, cases[n].i), -cases[n].want);
  }
}

TEST(SortOrderTest, CopyIsIndependentAndReverseFlipsEveryKey) {
  auto order = ParseSortOrderStrings({"a", "-_score", "_id", "a"});
  EXPECT_TRUE(order.RequiresScore());
  EXPECT_TRUE(order.RequiresDocID());
  // Each field key is listed in order, and a field used twice appears twice.
  EXPECT_EQ(order.RequiredFields(), (std::vector<std::string>{"a", "a"}));
  EXPECT_FALSE(ParseSortOrderStrings({"a"}).RequiresScore());
  EXPECT_FALSE(ParseSortOrderStrings({"a"}).RequiresDocID());

  // Reversing the copy leaves the original written exactly as before, so the copy shares no key
  // with it.
  SortOrder copy = order.Copy();
  copy.Reverse();
  EXPECT_EQ(written(order), R"(["a","-_score","_id","a"])");
  // A reversed field key writes as an object because missing-first is no longer its default.
  EXPECT_EQ(written(copy),
            R"([{"by":"field","field":"a","desc":true,"missing":"first"},"_score","-_id",)"
            R"({"by":"field","field":"a","desc":true,"missing":"first"}])");
  copy.Reverse();
  EXPECT_EQ(written(copy), written(order));
}

TEST(SortOrderTest, ValueAppendsOneValuePerKey) {
  auto order = ParseSortOrderStrings({"a", "_score", "_id", "b"});
  DocumentMatch h;
  h.ID = "doc1";
  order.UpdateVisitor("a", "apple");
  order.UpdateVisitor("b", "berry");
  // A field key appends its visited term, the score key appends the placeholder "_score", and the
  // ID key appends the hit's ID, all in key order.
  order.Value(h);
  EXPECT_EQ(h.Sort, (std::vector<std::string>{"apple", "_score", "doc1", "berry"}));
}

}  // namespace
}  // namespace nimbo::search
