/*
 * Builds fields and a FieldListDocument directly, without a mapping, and checks the terms,
 * lengths, locations and decoded values they produce. Each field is built from a name, its array
 * positions, a value and indexing options, and Analyze has to run before AnalyzedLength or
 * AnalyzedTokenFrequencies are read. The document test follows the order an indexer uses: analyze
 * every field, offer each analyzed field to the composite through Compose, then inspect the
 * composite. AddIDField runs last and appends the identifier field after the fields already added.
 */
#include "document/field_list_document.h"

#include <gtest/gtest.h>

#include "document/boolean_field.h"
#include "document/date_time_field.h"
#include "document/filtered_composite_field.h"
#include "document/geo_point_field.h"
#include "document/numeric_field.h"
#include "document/text_field.h"

namespace nimbo::document {
namespace {

// Raw option bits. The tests use these numbers only through these two constants, and the appended
// _id field is expected to carry exactly kIndexStore.
const analysed::FieldIndexingOptions kIndexStore(3);
const analysed::FieldIndexingOptions kIndexStoreVectors(7);

// The terms of an analysed field, sorted.
std::vector<std::string> terms(const analysed::Field& field) {
  // Sorting makes every comparison independent of the order in which the frequency map is
  // iterated.
  std::vector<std::string> out;
  for (const analysed::TokenFreq term : field.AnalyzedTokenFrequencies()) out.emplace_back(term.Term);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(Fields, NumberEmitsSixteenShiftedTerms) {
  NumericField zero("n", {}, 0.0, kIndexStore);
  zero.Analyze();
  // Each of the 16 shifted terms counts toward the length, so the length is 16 rather than 1.
  EXPECT_EQ(zero.AnalyzedLength(), 16);
  const auto all = terms(zero);
  ASSERT_EQ(all.size(), 16u);
  EXPECT_EQ(all[0], std::string("\x20\x01\0\0\0\0\0\0\0\0\0", 11));
  // After sorting, term i starts with byte 0x20 + 4*i. The first bytes therefore run 0x20, 0x24,
  // and so on up to 0x5C at i = 15, so no two terms share a first byte.
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(static_cast<unsigned char>(all[i][0]), 0x20 + 4 * i);
  EXPECT_EQ(zero.Number().value(), 0.0);
  EXPECT_EQ(zero.NumPlainTextBytes(), 8u);
  EXPECT_EQ(zero.EncodedFieldType(), 'n');

  NumericField minusOne("n", {}, -1.0, kIndexStore);
  NumericField one("n", {}, 1.0, kIndexStore);
  // These compare the encoded values, not the doubles, so the encoding has to sort -1, 0 and 1 in
  // numeric order.
  EXPECT_LT(minusOne.Value(), zero.Value());
  EXPECT_LT(zero.Value(), one.Value());

  // Each shifted term is a token of its own at position 1 over its bytes.
  NumericField vectors("n", {2}, 7.5, kIndexStoreVectors);
  vectors.Analyze();
  EXPECT_EQ(vectors.AnalyzedLength(), 16);
  ASSERT_EQ(vectors.AnalyzedTokenFrequencies().size(), 16u);
  for (const analysed::TokenFreq term : vectors.AnalyzedTokenFrequencies()) {
    // Each shifted term occurs exactly once in the field.
    EXPECT_EQ(term.Frequency(), 1u);
    ASSERT_EQ(term.Locations.size(), 1u);
    const analysed::TokenLocation at = term.Locations[0];
    EXPECT_EQ(at.Start, 0);
    // Each location starts at 0 and ends at the length of its own term, not at the length of the
    // source value.
    EXPECT_EQ(at.End, static_cast<int64_t>(term.Term.size()));
    EXPECT_EQ(at.Position, 1);
    // The array positions given to the constructor, here {2}, are recorded in every location.
    EXPECT_EQ(std::vector<uint64_t>(at.ArrayPositions.begin(), at.ArrayPositions.end()), std::vector<uint64_t>{2});
  }

  // The encoded value is not a valid number. It is still indexed as its single raw term, while
  // Number() reports failure.
  NumericField broken("n", {}, EncodedValue{"bad"}, kIndexStore);
  broken.Analyze();
  EXPECT_EQ(terms(broken), std::vector<std::string>{"bad"});
  EXPECT_FALSE(broken.Number());
}

TEST(Fields, GeoPointEmitsEightTerms) {
  GeoPointField point("loc", {}, -71.34, 41.12, kIndexStore);
  point.Analyze();
  const auto all = terms(point);
  ASSERT_EQ(all.size(), 8u);
  EXPECT_EQ(all.back().size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(all.back()[0]), 0x5F);
  // Encoding and decoding lose precision, so the coordinates are compared within 1e-6. The
  // constructor takes longitude first, then latitude.
  EXPECT_NEAR(point.Lon().value(), -71.34, 1e-6);
  EXPECT_NEAR(point.Lat().value(), 41.12, 1e-6);
  EXPECT_EQ(point.EncodedFieldType(), 'g');
}

TEST(Fields, BooleanAndTextWithoutAnalyzer) {
  BooleanField yes("b", {}, true, kIndexStore);
  yes.Analyze();
  EXPECT_EQ(terms(yes), std::vector<std::string>{"T"});
  EXPECT_EQ(yes.NumPlainTextBytes(), 4u);
  EXPECT_EQ(yes.Boolean().value(), true);
  EXPECT_EQ(BooleanField("b", {}, false, kIndexStore).NumPlainTextBytes(), 5u);
  // An encoded boolean of the wrong length fails only when it is read, and the message gives the
  // byte count.
  EXPECT_EQ(BooleanField("b", {}, EncodedValue{"TT"}, kIndexStore).Boolean().error().message(),
            "boolean field has 2 bytes");

  // A null analyzer is allowed.
  TextField empty("t", {}, "", kIndexStoreVectors, nullptr);
  empty.Analyze();
  // Even empty text yields one empty term at position 1, so the length is 1 and not 0.
  EXPECT_EQ(empty.AnalyzedLength(), 1);
  EXPECT_EQ(terms(empty), std::vector<std::string>{""});
  const auto entry = empty.AnalyzedTokenFrequencies().Find("");
  ASSERT_TRUE(entry.has_value());
  ASSERT_EQ(entry->Locations.size(), 1u);
  EXPECT_EQ(entry->Locations[0].Position, 1);
}

TEST(Fields, DateTimesInsideAndOutsideTheRange) {
  // 9223372036 seconds and 854775807 nanoseconds together make 9223372036854775807 nanoseconds,
  // the largest int64. This instant is expected to fit exactly.
  Instant latest{9223372036, 854775807, 0, "UTC"};
  // New returns a result instead of a field because construction can fail.
  auto field = DateTimeField::New("d", {1, 2}, latest, kIndexStore);
  ASSERT_TRUE(field);
  const Instant back = (*field)->DateTime().value();
  EXPECT_EQ(back.unixSeconds, latest.unixSeconds);
  EXPECT_EQ(back.nanos, latest.nanos);
  EXPECT_EQ((*field)->ArrayPositions(), (std::vector<uint64_t>{1, 2}));

  // Negative seconds with positive nanos round-trip unchanged.
  Instant before1970{-1, 500000000, 0, "UTC"};
  auto early = DateTimeField::New("d", {}, before1970, kIndexStore);
  ASSERT_TRUE(early);
  EXPECT_EQ((*early)->DateTime()->unixSeconds, -1);
  EXPECT_EQ((*early)->DateTime()->nanos, 500000000);

  // One second past the largest fitting value. New fails, and the message prints the instant it
  // refused.
  Instant tooLate{9223372037, 0, 0, "UTC"};
  auto refused = DateTimeField::New("d", {}, tooLate, kIndexStore);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "cannot represent 2262-04-11 23:47:17 +0000 UTC in this type");
}

TEST(FieldListDocument, CompositeCollectsIncludedFieldsOnly) {
  FieldListDocument doc("d1");
  doc.AddField(std::make_unique<BooleanField>("flag", std::vector<uint64_t>{}, true, kIndexStore));
  doc.AddField(std::make_unique<TextField>("title", std::vector<uint64_t>{}, "hello", kIndexStoreVectors, nullptr));
  // With include-all set and "flag" excluded, the composite takes every field except "flag".
  doc.AddField(std::make_unique<FilteredCompositeField>("_all", true, std::set<std::string, std::less<>>{},
                                                        std::set<std::string, std::less<>>{"flag"},
                                                        analysed::FieldIndexingOptions(5)));
  EXPECT_TRUE(doc.HasComposite());
  EXPECT_EQ(doc.NumPlainTextBytes(), 4u + 5u + 5u);

  // Compose reads each field's analyzed length and frequencies, so every field is analyzed before
  // any composing.
  doc.VisitFields([](analysed::Field& field) { field.Analyze(); });
  doc.VisitComposite([&](analysed::CompositeField& composite) {
    doc.VisitFields([&](analysed::Field& field) {
      // Every field is offered, including "flag". The composite must skip the fields it does not
      // include, which is why "T" never shows up below.
      composite.Compose(field.Name(), field.AnalyzedLength(), field.AnalyzedTokenFrequencies());
    });
  });
  int visited = 0;
  doc.VisitComposite([&](analysed::CompositeField& composite) {
    ++visited;
    // Only "title" contributed, so the composite holds one token.
    EXPECT_EQ(composite.AnalyzedLength(), 1);
    EXPECT_EQ(terms(composite), std::vector<std::string>{"hello"});
    const auto entry = composite.AnalyzedTokenFrequencies().Find("hello");
    ASSERT_TRUE(entry.has_value());
    ASSERT_EQ(entry->Locations.size(), 1u);
    // A composite location remembers the field its term came from.
    EXPECT_EQ(entry->Locations[0].Field, "title");
  });
  // The document holds exactly one composite.
  EXPECT_EQ(visited, 1);

  const uint64_t before = doc.Size();
  // AddIDField grows Size and appends "_id" after the existing fields, with the document's id "d1"
  // as its value.
  doc.AddIDField();
  EXPECT_GT(doc.Size(), before);
  std::vector<std::string> names;
  doc.VisitFields([&](analysed::Field& field) { names.emplace_back(field.Name()); });
  EXPECT_EQ(names, (std::vector<std::string>{"flag", "title", "_id"}));
  EXPECT_EQ(doc.FieldAt(2).Value(), "d1");
  EXPECT_EQ(doc.FieldAt(2).Options(), kIndexStore);
}

// Name sets are scanned when small and searched when large; names of the
// same length must still be told apart either way.
TEST(Fields, CompositeIncludesByNameWhateverTheSetSize) {
  // Each set size runs the same expectations, so both lookup paths are held to the same results.
  for (const size_t count : {size_t{2}, size_t{40}}) {
    std::set<std::string, std::less<>> included, excluded;
    for (size_t i = 0; i < count; ++i) {
      included.insert("in" + std::to_string(i));
      excluded.insert("ex" + std::to_string(i));
    }
    included.insert("both");
    excluded.insert("both");
    FilteredCompositeField some("_all", false, included, excluded, kIndexStore);
    EXPECT_TRUE(some.Includes("in1")) << count;
    EXPECT_FALSE(some.Includes("ex1")) << count;
    EXPECT_FALSE(some.Includes("ix1")) << count;  // the length of a member, not one
    // A name in both sets is excluded, so exclusion wins over inclusion.
    EXPECT_FALSE(some.Includes("both")) << count;
    // With include-all set and an empty include list, any name that is not excluded is taken, even
    // one that was never listed.
    FilteredCompositeField all("_all", true, {}, excluded, kIndexStore);
    EXPECT_TRUE(all.Includes("ix1")) << count;
    EXPECT_FALSE(all.Includes("ex0")) << count;
  }
}

}  // namespace
}  // namespace nimbo::document
