/*
 * Exercises IndexSnapshotTermFieldReader over snapshots built with the SnapshotTest fixture,
 * reading the field "body". A reader walks a term's postings segment by segment in global document
 * order and skips deleted documents. Seek moves forward, or starts again from the first segment
 * when the target is behind. Closing a reader hands its state to the snapshot while that snapshot
 * is root, and the next reader of the field takes it. Optimize threads one context through a group
 * of readers from one snapshot; Finish either narrows those readers in place (conjunction) or
 * builds one new reader (the unadorned kinds).
 */
#include "index/tessel/index_snapshot_term_field_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "index/tessel/empty_postings_iterator.h"
#include "index/tessel/unadorned_postings_iterator_1hit.h"
#include "snapshot_fixture.h"

namespace nimbo::tessel::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TermFieldReaderTest : public SnapshotTest {
 protected:
  // All three flags follow `all`, so frequencies, norms and vectors are switched on together; a
  // failed open records a test failure and yields null.
  std::unique_ptr<IndexSnapshotTermFieldReader> Open(const std::shared_ptr<IndexSnapshot>& snapshot,
                                                     std::string_view term, bool all = false) {
    auto reader = IndexSnapshotTermFieldReader::New(snapshot.get(), term, "body", all, all, all);
    EXPECT_TRUE(reader) << reader.error().message();
    return std::move(reader).value_or(nullptr);
  }

  // Global numbers 0..2 | 3..4 (3 deleted) | 5..6.
  std::shared_ptr<IndexSnapshot> ThreeSegments(bool root = true) {
    // Worked sets: "x" is in a, c, d, e and f, globals 0, 2, 3, 4 and 5, which leaves 0, 2, 4 and
    // 5 live once 3 is deleted. "y" gives 0, 1, 5 and 6, and "z" gives 4 and 6.
    return SnapshotOf({SegmentOf({{"a", "x y"}, {"b", "y"}, {"c", "x x"}}),
                       SegmentOf({{"d", "x"}, {"e", "x z"}}, {0}), SegmentOf({{"f", "x y"}, {"g", "y z"}})},
                      root);
  }
};

// The first segment holds only "z", which lacks "x", so the walk starts in the second segment at
// global 1.
TEST_F(TermFieldReaderTest, WalksEverySegmentInGlobalOrderWithFrequenciesNormsAndVectors) {
  std::vector<Doc> docs;
  docs.push_back(MakeDoc("a", Text("body", "x y", kIndexStoreVectors)));
  docs.push_back(MakeDoc("b", Text("body", "x q x", kIndexStoreVectors)));
  auto snapshot = SnapshotOf({SegmentOf({{"z", "y"}}), SegmentOf(std::move(docs))});
  auto reader = Open(snapshot, "x", true);
  reader->SeekToFirst();
  ASSERT_TRUE(reader->Valid());
  EXPECT_EQ(reader->doc().ID, InternalIDOf(1));
  EXPECT_EQ(reader->doc().Term, "x");
  EXPECT_EQ(reader->doc().Freq, 1u);
  // "x y" has two tokens, so the norm is 1/sqrt(2).
  EXPECT_FLOAT_EQ(reader->doc().Norm, 1 / std::sqrt(2.0f));
  ASSERT_EQ(reader->doc().Vectors.size(), 1u);
  EXPECT_EQ(reader->doc().Vectors[0].Field, "body");
  EXPECT_EQ(reader->doc().Vectors[0].Pos, 1u);
  reader->Next();
  ASSERT_TRUE(reader->Valid());
  EXPECT_EQ(reader->doc().ID, InternalIDOf(2));
  EXPECT_EQ(reader->doc().Freq, 2u);
  ASSERT_EQ(reader->doc().Vectors.size(), 2u);
  // In "x q x" the second "x" is token 3 at bytes 4 to 5; positions count from 1.
  EXPECT_EQ(reader->doc().Vectors[1].Pos, 3u);
  EXPECT_EQ(reader->doc().Vectors[1].Start, 4u);
  EXPECT_EQ(reader->doc().Vectors[1].End, 5u);
  reader->Next();
  EXPECT_FALSE(reader->Valid());
  // Running off the end is not an error, and status stays ok.
  EXPECT_TRUE(reader->status());

  // Without the flags the record carries only the ID.
  auto bare = Open(snapshot, "x");
  bare->SeekToFirst();
  EXPECT_EQ(bare->doc().Freq, 0u);
  EXPECT_EQ(bare->doc().Norm, 0.0);
  EXPECT_THAT(bare->doc().Vectors, IsEmpty());
}

TEST_F(TermFieldReaderTest, SkipsDeletedDocumentsAndCountsLiveOnes) {
  auto snapshot = ThreeSegments();
  auto x = Open(snapshot, "x");
  EXPECT_THAT(Globals(*x), ElementsAre(0, 2, 4, 5));
  // Count counts only live postings.
  EXPECT_EQ(x->Count(), 4u);
  EXPECT_THAT(Globals(*Open(snapshot, "z")), ElementsAre(4, 6));
  auto absent = Open(snapshot, "nothing");
  EXPECT_THAT(Globals(*absent), IsEmpty());
  EXPECT_EQ(absent->Count(), 0u);
}

TEST_F(TermFieldReaderTest, SeekForwardAcrossSegmentsAndBackwardStartsOver) {
  auto snapshot = ThreeSegments();
  auto x = Open(snapshot, "x");
  const uint64_t started = Stat(Stat::TotTermSearchersStarted);
  const uint64_t finished = Stat(Stat::TotTermSearchersFinished);

  x->Seek(InternalIDOf(3));  // deleted: the next live posting
  ASSERT_TRUE(x->Valid());
  EXPECT_EQ(x->doc().ID, InternalIDOf(4));
  x->Seek(InternalIDOf(1));  // behind: starts over from the first segment
  ASSERT_TRUE(x->Valid());
  EXPECT_EQ(x->doc().ID, InternalIDOf(2));
  // A backward seek finishes the current searcher and starts a new one, one of each. The walk then
  // lands on 2, since 1 lacks "x".
  EXPECT_EQ(Stat(Stat::TotTermSearchersStarted), started + 1);
  EXPECT_EQ(Stat(Stat::TotTermSearchersFinished), finished + 1);
  x->Next();
  EXPECT_EQ(x->doc().ID, InternalIDOf(4));
  x->Seek(InternalIDOf(5));
  EXPECT_EQ(x->doc().ID, InternalIDOf(5));
  x->Next();
  EXPECT_FALSE(x->Valid());
  x->Seek(InternalIDOf(6));  // past the end stays there
  EXPECT_FALSE(x->Valid());
  x->Seek(InternalIDOf(0));  // the walk ended; a target behind it starts over
  ASSERT_TRUE(x->Valid());
  EXPECT_EQ(x->doc().ID, InternalIDOf(0));
  EXPECT_TRUE(x->status());

  // Two bytes is the wrong length for an internal ID, so the reader goes invalid and status
  // carries the conversion error.
  x->Seek("\x01\x02");
  EXPECT_FALSE(x->Valid());
  EXPECT_EQ(x->status().error().message(),
            "error converting to doc number 01 02 - wrong len for IndexInternalID: \"\\x01\\x02\"");
}

TEST_F(TermFieldReaderTest, ClosedReadersAreRecycledOnlyWhileTheSnapshotIsRoot) {
  auto snapshot = ThreeSegments();
  const uint64_t started = Stat(Stat::TotTermSearchersStarted);
  const uint64_t finished = Stat(Stat::TotTermSearchersFinished);
  auto x = Open(snapshot, "x");
  EXPECT_THAT(Globals(*x), ElementsAre(0, 2, 4, 5));
  // Closing counts the searcher as both started and finished, and leaves its state with the root
  // snapshot.
  ASSERT_TRUE(x->Close());
  EXPECT_EQ(Stat(Stat::TotTermSearchersStarted), started + 1);
  EXPECT_EQ(Stat(Stat::TotTermSearchersFinished), finished + 1);

  // The next reader of the field takes over the state, for another term,
  // and still reads its own postings.
  auto y = Open(snapshot, "y");
  EXPECT_THAT(Globals(*y), ElementsAre(0, 1, 5, 6));
  ASSERT_TRUE(y->Close());
  // The recycled state holds one dictionary per segment, three here. A take empties the slot, so
  // the second take finds nothing.
  auto recycled = snapshot->TakeRecycledTermReader("body");
  ASSERT_TRUE(recycled.has_value());
  EXPECT_EQ(recycled->dicts.size(), 3u);
  EXPECT_FALSE(snapshot->TakeRecycledTermReader("body").has_value());

  // The same content in a snapshot that is not root keeps nothing on close.
  auto old = ThreeSegments(false);
  ASSERT_TRUE(Open(old, "x")->Close());
  EXPECT_FALSE(old->TakeRecycledTermReader("body").has_value());
}

// Optimisations: gathers `readers` for `kind` and finishes the group.
Result<std::unique_ptr<index::Optimized>> Optimize(std::string_view kind,
                                                   std::vector<IndexSnapshotTermFieldReader*> readers) {
  // The context starts null and each reader returns the one handed to the next, so `readers` must
  // not be empty. The first error stops the loop and is returned.
  std::unique_ptr<index::OptimizableContext> context;
  for (auto* reader : readers) {
    NIMBO_ASSIGN_OR_RETURN(context, reader->Optimize(kind, std::move(context)));
  }
  return context->Finish();
}

std::vector<uint64_t> GlobalsOf(const std::unique_ptr<index::Optimized>& optimized) {
  // The unadorned kinds finish with a new reader; a result of any other type fails the test and
  // gives an empty list.
  auto* reader = dynamic_cast<index::TermFieldReader*>(optimized.get());
  EXPECT_NE(reader, nullptr);
  return reader == nullptr ? std::vector<uint64_t>{} : Globals(*reader);
}

TEST_F(TermFieldReaderTest, ConjunctionNarrowsEachReaderToTheCommonDocuments) {
  auto snapshot = ThreeSegments();
  auto x = Open(snapshot, "x", true);
  auto y = Open(snapshot, "y", true);
  // A plain conjunction finishes with no new reader. Instead x and y are narrowed in place to
  // their common documents: {0, 2, 4, 5} ∩ {0, 1, 5, 6} = {0, 5}.
  auto optimized = Optimize("conjunction", {x.get(), y.get()});
  ASSERT_TRUE(optimized);
  EXPECT_EQ(*optimized, nullptr);
  EXPECT_THAT(Globals(*x), ElementsAre(0, 5));
  EXPECT_THAT(Globals(*y), ElementsAre(0, 5));
  EXPECT_EQ(x->doc().Freq, 1u);  // frequencies still read for the narrowed documents

  auto a = Open(snapshot, "x");
  auto b = Open(snapshot, "y");
  auto c = Open(snapshot, "z");
  // Adding "z" at {4, 6} leaves nothing in common, so every reader ends empty.
  ASSERT_TRUE(Optimize("conjunction", {a.get(), b.get(), c.get()}));
  EXPECT_THAT(Globals(*a), IsEmpty());
  EXPECT_THAT(Globals(*c), IsEmpty());
}

TEST_F(TermFieldReaderTest, UnadornedGroupsBecomeOneReaderOverTheirDocuments) {
  auto snapshot = ThreeSegments();
  const uint64_t started = Stat(Stat::TotTermSearchersStarted);
  auto x = Open(snapshot, "x");
  auto y = Open(snapshot, "y");
  auto z = Open(snapshot, "z");

  // The group becomes one new reader over x ∩ y = {0, 5}, with a synthetic term and no frequency.
  auto both = Optimize("conjunction:unadorned", {x.get(), y.get()});
  ASSERT_TRUE(both);
  EXPECT_THAT(GlobalsOf(*both), ElementsAre(0, 5));
  auto* conjunction = dynamic_cast<IndexSnapshotTermFieldReader*>(both->get());
  EXPECT_EQ(conjunction->doc().Term, "<conjunction:unadorned>");
  EXPECT_EQ(conjunction->doc().Freq, 0u);
  EXPECT_EQ(conjunction->Count(), 2u);
  // Four searchers started: x, y, z and the group's reader.
  EXPECT_EQ(Stat(Stat::TotTermSearchersStarted), started + 4);

  // A backward Seek on the group's reader starts its iterators over.
  conjunction->Seek(InternalIDOf(0));
  ASSERT_TRUE(conjunction->Valid());
  EXPECT_EQ(conjunction->doc().ID, InternalIDOf(0));

  // x ∩ y ∩ z is empty: the first segment lacks "z" and the second lacks "y".
  auto none = Optimize("conjunction:unadorned", {x.get(), y.get(), z.get()});
  ASSERT_TRUE(none);
  EXPECT_THAT(GlobalsOf(*none), IsEmpty());
  // Segments where a term is missing get the engine's empty iterator; the
  // last has all three terms, in no common document.
  const auto iterators = dynamic_cast<IndexSnapshotTermFieldReader&>(**none).Iterators();
  EXPECT_NE(dynamic_cast<EmptyPostingsIterator*>(iterators[0].get()), nullptr);
  EXPECT_NE(dynamic_cast<EmptyPostingsIterator*>(iterators[1].get()), nullptr);
  EXPECT_EQ(dynamic_cast<EmptyPostingsIterator*>(iterators[2].get()), nullptr);

  // A disjunction is the union: {0, 2, 4, 5} ∪ {4, 6}, and adding "y" brings in 1.
  auto any = Optimize("disjunction:unadorned", {x.get(), z.get()});
  ASSERT_TRUE(any);
  EXPECT_THAT(GlobalsOf(*any), ElementsAre(0, 2, 4, 5, 6));  // 3 is deleted
  EXPECT_THAT(GlobalsOf(*Optimize("disjunction:unadorned", {x.get(), y.get(), z.get()})),
              ElementsAre(0, 1, 2, 4, 5, 6));

  // A lone reader is not worth a new one.
  EXPECT_EQ(*Optimize("conjunction:unadorned", {x.get()}), nullptr);
  EXPECT_EQ(*Optimize("disjunction:unadorned", {x.get()}), nullptr);
}

TEST_F(TermFieldReaderTest, UnadornedConjunctionWithAOneHitDocument) {
  // One segment of documents 0..9; "x" is in 2, 5, 7.
  std::vector<Body> bodies;
  // Documents 2 and 5 get "x" and the rest get "y"; 7 is then rewritten to "x y". So "y" is in 0,
  // 1, 3, 4, 6, 7, 8 and 9.
  for (int i = 0; i < 10; ++i) bodies.push_back({std::to_string(i), i == 2 || i == 5 ? "x" : "y"});
  bodies[7].text = "x y";
  auto snapshot = SnapshotOf({SegmentOf(std::move(bodies))});
  // Builds an unadorned reader from a single one-hit iterator on `doc`, with term "*" and field
  // "one".
  auto oneHit = [&](uint64_t doc) {
    std::vector<std::unique_ptr<segment::PostingsIterator>> iterators;
    iterators.push_back(std::make_unique<UnadornedPostingsIterator1Hit>(doc));
    return IndexSnapshotTermFieldReader::NewUnadorned(snapshot.get(), "*", "one", std::move(iterators));
  };

  auto z = Open(snapshot, "y");  // its bitmap lacks 2
  auto hit2 = oneHit(2);
  // The one-hit iterator on 2 meets a bitmap without 2, so the group replaces it with the empty
  // iterator.
  auto lacking = Optimize("conjunction:unadorned", {hit2.get(), z.get()});
  ASSERT_TRUE(lacking);
  auto& lackingReader = dynamic_cast<IndexSnapshotTermFieldReader&>(**lacking);
  EXPECT_NE(dynamic_cast<EmptyPostingsIterator*>(lackingReader.Iterators()[0].get()), nullptr);
  EXPECT_THAT(Globals(lackingReader), IsEmpty());

  auto x = Open(snapshot, "x");
  auto hit7 = oneHit(7);
  // x at {2, 5, 7}, the hit on 7 and y share only 7.
  EXPECT_THAT(GlobalsOf(*Optimize("conjunction:unadorned", {x.get(), hit7.get(), z.get()})), ElementsAre(7));

  auto other7 = oneHit(7);
  auto hitB = oneHit(5);
  // Two one-hit iterators on different documents share nothing.
  EXPECT_THAT(GlobalsOf(*Optimize("conjunction:unadorned", {other7.get(), hitB.get()})), IsEmpty());
  auto disjunction7 = oneHit(7);
  // 7 is already in y, so the union is y's set.
  EXPECT_THAT(GlobalsOf(*Optimize("disjunction:unadorned", {disjunction7.get(), z.get()})),
              ElementsAre(0, 1, 3, 4, 6, 7, 8, 9));
}

TEST_F(TermFieldReaderTest, OptimizeGathersOnlyItsOwnKindFromOneSnapshot) {
  auto snapshot = ThreeSegments();
  auto other = ThreeSegments();
  auto x = Open(snapshot, "x");
  auto y = Open(other, "y");
  // An unknown kind joins no group and returns a null context.
  EXPECT_EQ(*x->Optimize("no such kind", nullptr), nullptr);

  const struct {
    std::string_view kind;
    std::string_view error;
  } kinds[] = {
      {"conjunction", "tried to optimize conjunction across different snapshots"},
      {"conjunction:unadorned", "tried to optimize unadorned conjunction across different snapshots"},
      {"disjunction:unadorned", "tried to optimize unadorned disjunction across different snapshots"},
  };
  // Each kind refuses a context begun on another snapshot, even one with identical content built
  // separately.
  for (const auto& [kind, error] : kinds) {
    auto context = x->Optimize(kind, nullptr);
    ASSERT_TRUE(context) << kind;
    EXPECT_EQ(y->Optimize(kind, std::move(*context)).error().message(), error);
  }
  // A context of another kind passes through unchanged.
  auto conjunction = *x->Optimize("conjunction", nullptr);
  index::OptimizableContext* raw = conjunction.get();
  auto passed = x->Optimize("disjunction:unadorned", std::move(conjunction));
  ASSERT_TRUE(passed);
  // The same object comes back.
  EXPECT_EQ(passed->get(), raw);
}

}  // namespace
}  // namespace nimbo::tessel::testing
