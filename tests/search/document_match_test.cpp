// Hits, their pool and the turning of gathered occurrences into locations.

#include <gtest/gtest.h>

#include <boost/json/serialize.hpp>

#include "search/document_match.h"
#include "search/document_match_pool.h"
#include "util/json_writer.h"

namespace nimbo::search {
namespace {

// Tests hits: how Complete turns occurrences gathered in FieldTermLocations into the Locations
// map, how Reset clears a hit for reuse, field values, the text form, merging occurrences, the hit
// pool, and an explanation's text. gather appends one occurrence with Start = 10 × pos and End =
// Start + 5, so pos 2 gives 20 to 25, and json writes a hit through its WriteJson.
void gather(DocumentMatch& hit, std::string field, std::string term, uint64_t pos,
            std::vector<uint64_t> arrayPositions = {}) {
  auto& entry = hit.FieldTermLocations.Add();
  entry.Field = std::move(field);
  entry.Term = std::move(term);
  entry.Location = Location{.Pos = pos, .Start = pos * 10, .End = pos * 10 + 5, .ArrayPositions = std::move(arrayPositions)};
}

std::string json(const DocumentMatch& hit) {
  JsonWriter w;
  hit.WriteJson(w);
  return w.Take();
}

TEST(DocumentMatchTest, CompleteKeepsOrderedOccurrencesAsTheyCame) {
  DocumentMatch hit;
  hit.ID = "a";
  gather(hit, "title", "x", 1);
  gather(hit, "title", "x", 3);
  gather(hit, "body", "y", 2, {0, 1});
  hit.Complete();
  EXPECT_TRUE(hit.FieldTermLocations.empty());
  // Fields come out by name, body before title even though title was gathered first; empty array
  // positions are written as null.
  EXPECT_EQ(json(hit),
            R"({"id":"a","score":0,"locations":{"body":{"y":[{"pos":2,"start":20,"end":25,"array_positions":[0,1]}]},)"
            R"("title":{"x":[{"pos":1,"start":10,"end":15,"array_positions":null},)"
            R"({"pos":3,"start":30,"end":35,"array_positions":null}]}}})");
}

TEST(DocumentMatchTest, CompleteSortsAndDedupesOccurrencesThatArriveOutOfOrder) {
  DocumentMatch hit;
  gather(hit, "f", "t", 4, {1});
  gather(hit, "f", "t", 2, {0});
  gather(hit, "f", "t", 4, {1});
  gather(hit, "f", "t", 1, {1});
  hit.Complete();
  // Occurrences order by array positions, then by position, giving {0} pos 2, {1} pos 1, {1} pos
  // 4; the second (4, {1}) is dropped as a duplicate.
  const auto& list = hit.Locations.at("f").at("t");
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].Pos, 2u);
  EXPECT_EQ(list[1].Pos, 1u);
  EXPECT_EQ(list[2].Pos, 4u);
}

TEST(DocumentMatchTest, ResetKeepsOccurrenceSlotsForReuse) {
  DocumentMatch hit;
  gather(hit, "f", "t", 1, {7, 8});
  hit.IndexInternalID = "id";
  hit.Sort.push_back("v");
  hit.Expl = std::make_unique<Explanation>();
  hit.Reset();
  EXPECT_TRUE(hit.FieldTermLocations.empty());
  // The slot stays allocated, but its array positions are cleared when it is reused.
  EXPECT_EQ(hit.FieldTermLocations.slots(), 1u);
  EXPECT_TRUE(hit.FieldTermLocations.Add().Location.ArrayPositions.empty());
  EXPECT_TRUE(hit.IndexInternalID.empty());
  EXPECT_TRUE(hit.Sort.empty());
  EXPECT_EQ(hit.Expl, nullptr);
}

TEST(DocumentMatchTest, AddFieldValueBuildsAListFromTheSecondValueOn) {
  DocumentMatch hit;
  hit.AddFieldValue("a", "one");
  hit.AddFieldValue("a", "two");
  hit.AddFieldValue("a", "three");
  hit.AddFieldValue("geo", boost::json::array{1.5, 2.5});
  hit.AddFieldValue("geo", boost::json::array{3.5, 4.5});
  // A first value is stored as given, so an array stays a flat array; a second value turns the
  // field into a list.
  hit.AddFieldValue("single", boost::json::array{1, 2});
  EXPECT_EQ(boost::json::serialize(hit.Fields.at("a")), R"(["one","two","three"])");
  EXPECT_EQ(boost::json::serialize(hit.Fields.at("geo")), R"([[1.5E0,2.5E0],[3.5E0,4.5E0]])");
  EXPECT_EQ(boost::json::serialize(hit.Fields.at("single")), "[1,2]");
}

TEST(DocumentMatchTest, StringShowsInternalIDAndScore) {
  DocumentMatch hit;
  hit.IndexInternalID = "ab";
  hit.Score = 1.5;
  // The score prints with six decimals.
  EXPECT_EQ(hit.String(), "[ab-1.500000]");
}

TEST(DocumentMatchTest, MergeCopiesOccurrencesOfEveryHitInOrder) {
  DocumentMatch first;
  DocumentMatch second;
  gather(first, "f", "a", 1);
  gather(second, "f", "b", 2, {3});
  DocumentMatch* hits[] = {&second};
  // The merged occurrences follow the existing ones, with their array positions copied.
  MergeFieldTermLocations(first.FieldTermLocations, hits);
  ASSERT_EQ(first.FieldTermLocations.size(), 2u);
  EXPECT_EQ(first.FieldTermLocations[1].Term, "b");
  EXPECT_EQ(first.FieldTermLocations[1].Location.ArrayPositions, std::vector<uint64_t>{3});
}

TEST(DocumentMatchPoolTest, RecyclesMostRecentlyFreedAndGrowsWhenEmpty) {
  // The pool starts with no hits, yet Get still returns one by growing.
  DocumentMatchPool pool(0, 2);
  DocumentMatch* a = pool.Get();
  ASSERT_NE(a, nullptr);
  a->Score = 3;
  pool.Put(a);
  // Putting null is ignored, so one hit is available, not two.
  pool.Put(nullptr);
  EXPECT_EQ(pool.Available(), 1u);
  DocumentMatch* b = pool.Get();
  EXPECT_EQ(b, a);
  EXPECT_EQ(b->Score, 0);
  // A recycled hit is reset to score 0, while Sort keeps at least the capacity 2 given as the
  // pool's second argument.
  EXPECT_GE(b->Sort.capacity(), 2u);
  // The pool is empty again, so this Get makes a new hit.
  EXPECT_NE(pool.Get(), a);
}

TEST(ExplanationTest, TextFormIsIndentedJson) {
  Explanation e{.Value = 2, .Message = "sum of:", .Children = {{.Value = 1, .Message = "a", .Children = {}}}};
  // Indents are two spaces, and the child with no children has no children key.
  EXPECT_EQ(e.String(),
            "{\n  \"value\": 2,\n  \"message\": \"sum of:\",\n  \"children\": [\n    {\n      \"value\": 1,\n"
            "      \"message\": \"a\"\n    }\n  ]\n}");
}

}  // namespace
}  // namespace nimbo::search
