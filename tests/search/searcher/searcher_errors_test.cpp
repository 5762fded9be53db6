// Failures on a scripted engine reader: errors of opening, counting,
// reading and closing reach the caller unchanged (or with the phrase
// searcher's prefix), and nothing opened before a failure stays open.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "search/document_match_pool.h"
#include "search/search_context.h"
#include "search/searcher/boolean_searcher.h"
#include "search/searcher/conjunction_searcher.h"
#include "search/searcher/disjunction_searcher.h"
#include "search/searcher/match_all_searcher.h"
#include "search/searcher/phrase_searcher.h"
#include "search/searcher/term_searcher.h"
#include "test_index.h"

namespace nimbo::search {
namespace {

// What the scripted reader does, and what it saw.
struct Script {
  // Postings per term, as one-byte internal IDs.
  std::map<std::string, std::string, std::less<>> postings;
  std::set<std::string, std::less<>> failOpen;      // TermFieldReader fails
  std::set<std::string, std::less<>> failAt;        // reading fails at the second posting
  std::set<std::string, std::less<>> failClose;     // Close fails with "close <term>"
  bool failDocCount = false;
  // Constructors increment this and Close decrements it, even a Close that fails, so a count back
  // at zero shows that every reader opened was also closed.
  int open = 0;  // readers opened and not yet closed
};

// Walks one term's postings string, one byte per internal ID, and sends every positioning call
// through land so that a scripted read failure hits SeekToFirst, Seek and Next alike.
class ScriptedTermReader final : public index::TermFieldReader {
 public:
  ScriptedTermReader(Script& script, std::string term) : script_(script), term_(std::move(term)) {
    ++script_.open;
    // operator[] inserts an empty entry for a term with no postings, so such a reader opens fine
    // and becomes invalid on its first positioning.
    ids_ = script_.postings[term_];
  }
  void SeekToFirst() override { land(0); }
  // Scans forward from the current position only, comparing one-byte views. For postings 01 02 03
  // at position 0, Seek to 02 stops at index 1; a target below the current entry leaves the
  // position as it is.
  void Seek(std::string_view id) override {
    size_t i = at_;
    while (i < ids_.size() && std::string_view(&ids_[i], 1) < id) ++i;
    land(i);
  }
  void Next() override { land(at_ + 1); }
  uint64_t Count() const override { return ids_.size(); }
  uint64_t Size() const override { return sizeof(*this); }
  // The count drops before the scripted failure is returned, so a failed close still counts as a
  // close.
  Status Close() override {
    --script_.open;
    if (script_.failClose.contains(term_)) return Fail("close " + term_);
    return {};
  }

 private:
  // Any position from 1 on fails for a term in failAt, before the end check runs. For b with
  // postings 02 03, SeekToFirst delivers 02 and the first Next sets "read b", so the error shows
  // up after exactly one good hit.
  void land(size_t i) {
    at_ = i;
    if (i >= 1 && script_.failAt.contains(term_)) return SetError(Error("read " + term_));
    // Past the last byte the reader goes invalid, which ends the iteration with no error.
    if (i >= ids_.size()) return SetValid(false);
    // Reset clears fields left by the previous posting before the one-byte ID and fixed freq and
    // norm of 1 are written.
    doc_.Reset();
    doc_.ID.assign(1, ids_[i]);
    doc_.Freq = 1;
    doc_.Norm = 1;
    SetValid(true);
  }

  Script& script_;
  std::string term_;
  std::string ids_;
  size_t at_ = 0;
};

// Never valid, so it yields no documents; it exists only so that match-all searchers move the open
// count.
class ScriptedDocIDReader final : public index::DocIDReader {
 public:
  explicit ScriptedDocIDReader(Script& script) : script_(script) { ++script_.open; }
  void SeekToFirst() override { SetValid(false); }
  void Seek(std::string_view) override { SetValid(false); }
  void Next() override { SetValid(false); }
  uint64_t Size() const override { return 0; }
  Status Close() override {
    --script_.open;
    return {};
  }

 private:
  Script& script_;
};

// Only term readers, doc ID readers and the document count are scripted; every other call fails
// with "unsupported", so a searcher that strays onto another path fails visibly.
class ScriptedReader final : public index::IndexReader {
 public:
  explicit ScriptedReader(Script& script) : script_(script) {}

  Result<std::unique_ptr<index::TermFieldReader>> TermFieldReader(std::string_view term, std::string_view,
                                                                  bool, bool, bool) override {
    if (script_.failOpen.contains(term)) return Fail("open " + std::string(term));
    return std::make_unique<ScriptedTermReader>(script_, std::string(term));
  }
  Result<std::unique_ptr<index::DocIDReader>> DocIDReaderAll() override {
    return std::make_unique<ScriptedDocIDReader>(script_);
  }
  Result<std::unique_ptr<index::DocIDReader>> DocIDReaderOnly(const std::vector<std::string>&) override {
    return std::make_unique<ScriptedDocIDReader>(script_);
  }
  Result<uint64_t> DocCount() override {
    if (script_.failDocCount) return Fail("count");
    // A fixed total of ten documents, used only as the count that searchers ask for.
    return 10;
  }
  Result<std::unique_ptr<index::FieldDict>> FieldDictAll(std::string_view) override { return unsupported(); }
  Result<std::unique_ptr<index::FieldDict>> FieldDictRange(std::string_view, std::string_view,
                                                           std::string_view) override {
    return unsupported();
  }
  Result<std::unique_ptr<index::FieldDict>> FieldDictPrefix(std::string_view, std::string_view) override {
    return unsupported();
  }
  Result<std::unique_ptr<analysed::Document>> StoredDocument(std::string_view) override { return unsupported(); }
  Result<std::unique_ptr<index::DocValueReader>> DocValueReader(const std::vector<std::string>&) override {
    return unsupported();
  }
  Result<std::vector<std::string>> Fields() override { return unsupported(); }
  Result<std::optional<std::string>> GetInternal(std::string_view) override { return unsupported(); }
  Result<std::string> ExternalID(std::string_view) override { return unsupported(); }
  Result<index::IndexInternalID> InternalID(std::string_view) override { return unsupported(); }

 private:
  static std::unexpected<Error> unsupported() { return Fail("unsupported"); }
  Status Close() override { return {}; }

  Script& script_;
};

class SearcherErrorsTest : public ::testing::Test {
 protected:
  // A term searcher on field "f" with boost 1; Built fails the test if construction errs.
  std::unique_ptr<Searcher> term(std::string_view t) { return testing::Built(NewTermSearcher(reader_, t, "f", 1, {})); }
  SearcherList terms(std::initializer_list<std::string_view> ts) {
    SearcherList list;
    for (auto t : ts) list.push_back(term(t));
    return list;
  }
  // The error that ends draining `searcher`, or "" when it ends cleanly.
  std::string drainError(Searcher& searcher) {
    // Each hit is put back at once, so a small fixed pool is enough for any of these searchers.
    DocumentMatchPool pool(8, 0);
    SearchContext ctx{&pool, nullptr, &reader_};
    for (;;) {
      auto hit = searcher.Next(ctx);
      if (!hit) return hit.error().message();
      // A null hit with no error means the searcher is exhausted.
      if (*hit == nullptr) return "";
      pool.Put(*hit);
    }
  }

  // a has three postings, b and c have two each, which gives the conjunction its rarest-first
  // order.
  SearcherErrorsTest() { script_.postings = {{"a", "\x01\x02\x03"}, {"b", "\x02\x03"}, {"c", "\x01\x03"}}; }

  Script script_;
  // Declared after script_ because it holds a reference to it, and members are constructed in
  // declaration order.
  ScriptedReader reader_{script_};
};

TEST_F(SearcherErrorsTest, ConstructionFailuresCloseWhatWasOpened) {
  script_.failDocCount = true;
  // With counting failing, both kinds of searcher fail with the reader's message unchanged, and
  // the open count shows that no reader outlives the failure.
  auto t = NewTermSearcher(reader_, "a", "f", 1, {});
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().message(), "count");
  auto all = NewMatchAllSearcher(reader_, 1, {});
  ASSERT_FALSE(all);
  EXPECT_EQ(all.error().message(), "count");
  EXPECT_EQ(script_.open, 0);

  script_.failDocCount = false;
  // Only c fails to open. The phrase searchers add their prefix to the message, and the readers
  // opened for the other terms are all closed again.
  script_.failOpen = {"c"};
  auto opened = NewTermSearcher(reader_, "c", "f", 1, {});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message(), "open c");
  auto phrase = NewPhraseSearcher(reader_, {"a", "b", "c"}, "f", {});
  ASSERT_FALSE(phrase);
  EXPECT_EQ(phrase.error().message(), "phrase searcher error building term searcher: open c");
  // c is only one alternative at the second position, yet its failure still stops the whole
  // multi-phrase construction.
  auto alternatives = NewMultiPhraseSearcher(reader_, {{"a"}, {"b", "c"}}, "f", {});
  ASSERT_FALSE(alternatives);
  EXPECT_EQ(alternatives.error().message(), "phrase searcher error building term searcher: open c");
  EXPECT_EQ(script_.open, 0);
}

TEST_F(SearcherErrorsTest, ReadErrorsReachTheCaller) {
  // b delivers one posting and then fails. Every composite that wraps it reports "read b"
  // unchanged, and the last check shows that a alone still drains cleanly.
  script_.failAt = {"b"};
  EXPECT_EQ(drainError(*term("b")), "read b");
  EXPECT_EQ(drainError(*testing::Built(NewConjunctionSearcher(reader_, terms({"a", "b"}), {}))), "read b");
  EXPECT_EQ(drainError(*testing::Built(NewDisjunctionSearcher(reader_, terms({"a", "b"}), 0, {}))), "read b");
  EXPECT_EQ(drainError(*NewBooleanSearcher(reader_, term("a"), nullptr, term("b"), {})), "read b");
  EXPECT_EQ(drainError(*testing::Built(NewPhraseSearcher(reader_, {"a", "b"}, "f", {}))), "read b");
  EXPECT_EQ(drainError(*term("a")), "");
}

TEST_F(SearcherErrorsTest, CloseClosesEveryChildAndReportsTheFirstError) {
  // Two children fail to close, so each Close below must choose which error to report.
  script_.failClose = {"b", "c"};
  // The conjunction orders its children rarest first: b (2) before a (3).
  auto conjunction = testing::Built(NewConjunctionSearcher(reader_, terms({"a", "b", "c"}), {}));
  EXPECT_EQ(conjunction->Close().error().message(), "close b");
  auto boolean = NewBooleanSearcher(reader_, term("a"), term("c"), term("b"), {});
  EXPECT_EQ(boolean->Close().error().message(), "close c");
  // Both closes returned errors, yet the count is zero, so children after a failing one were still
  // closed.
  EXPECT_EQ(script_.open, 0);
  // Closing again, or destroying, closes nothing twice.
  EXPECT_TRUE(conjunction->Close());
  conjunction.reset();
  EXPECT_EQ(script_.open, 0);
}

}  // namespace
}  // namespace nimbo::search
