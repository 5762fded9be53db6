/*
 * Tests the IndexImpl facade against the fake engine registered in SetUp, each test working in a
 * fresh temporary directory that TearDown removes. FakeState is shared by the whole process, so
 * SetUp resets its failure flags and dictionary terms; otherwise a failure set in one test would
 * carry into later ones. Tests build indexes through create(), which joins the directory and a
 * name and supplies testMapping()'s one-analyzer mapping. They then compare the facade's results
 * with what the fake recorded, such as the last engine config, open reader counts and closes. The
 * cases cover creating and reopening, errors after close, reader and dictionary lifetimes,
 * statistics naming and batch bookkeeping.
 */
#include "nimbo/index_impl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <boost/json/parse.hpp>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/tokenizer.h"
#include "fake_engine.h"
#include "nimbo/batch.h"
#include "nimbo/config.h"
#include "nimbo/error_code.h"
#include "nimbo/index_meta.h"
#include "registry/components.h"
#include "util/diagnostic_vars.h"
#include "util/file_io.h"

namespace nimbo {
namespace {

// The whole input as one token: enough for a mapping to validate without
// depending on the built-in analyzers.
class WholeInputTokenizer final : public analysis::Tokenizer {
 public:
  // Returns exactly one token for the whole input, with End set to its byte length and position 1;
  // for "abc" that is the term "abc" ending at 3.
  analysis::TokenStream Tokenize(std::string_view input) const override {
    analysis::Token token;
    token.End = static_cast<int64_t>(input.size());
    token.Term = std::string(input);
    token.Position = 1;
    return {token};
  }
};

// The tokenizer is registered only once per process, through the local static's initializer, and
// the mapping is parsed fresh on each call. Registration has to come first, because the mapping's
// analyzer names the tokenizer "test_whole". A parse failure is caught by NIMBO_CHECK_MSG with the
// parser's message.
std::shared_ptr<const mapping::IndexMapping> testMapping() {
  static const bool registered = [] {
    registry::Register<analysis::Tokenizer>(
        "test_whole", [](const boost::json::object&, registry::Cache&)
                          -> Result<std::shared_ptr<const analysis::Tokenizer>> {
          return std::make_shared<WholeInputTokenizer>();
        });
    return true;
  }();
  (void)registered;
  auto mapping = mapping::ParseIndexMapping(
      R"({"default_analyzer":"whole","analysis":{"analyzers":{"whole":{"type":"custom","tokenizer":"test_whole"}}}})");
  NIMBO_CHECK_MSG(mapping.has_value(), mapping.error().message());
  return *mapping;
}

class IndexImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Config();
    testing::RegisterFakeEngine();
    testing::FakeState().failOpen = false;
    testing::FakeState().failReaderClose = false;
    testing::FakeState().failFieldDict = false;
    testing::FakeState().dictTerms.clear();
    testing::FakeState().failDictWalk = false;
    std::string pattern = (std::filesystem::temp_directory_path() / "nimbo-facade-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX suffix in place, which is why the string's own buffer is passed;
    // the resulting name becomes dir_.
    dir_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // kvconfig is the engine config that is saved with the index. On failure this records a
  // non-fatal expectation carrying the error text and returns nullptr, so each caller checks with
  // ASSERT_NE.
  std::unique_ptr<IndexImpl> create(const std::string& name, boost::json::object kvconfig = {}) {
    auto index = IndexImpl::Create(dir_ + "/" + name, testMapping(), "fake", "karst", kvconfig);
    EXPECT_TRUE(index) << index.error().message();
    return index ? std::move(*index) : nullptr;
  }

  std::string dir_;
};

TEST_F(IndexImplTest, CreateWritesMetadataAndStoresTheMapping) {
  auto index = create("books", {{"mossStoreOptions", 1}});
  ASSERT_NE(index, nullptr);
  auto meta = ReadFile(dir_ + "/books/index_meta.json");
  ASSERT_TRUE(meta);
  // The engine's own keys never reach the file.
  EXPECT_EQ(*meta, R"({"storage":"karst","index_type":"fake","config":{"mossStoreOptions":1}})");
  const auto& config = testing::FakeState().lastConfig;
  EXPECT_EQ(config.at("path").as_string(), dir_ + "/books/store");
  EXPECT_EQ(config.at("create_if_missing").as_bool(), true);
  EXPECT_EQ(config.at("error_if_exists").as_bool(), true);
  EXPECT_EQ(config.at("mossStoreOptions").as_int64(), 1);

  // GetInternal yields a result holding an optional, so both layers are checked before the stored
  // mapping is compared with the mapping's own JSON.
  auto stored = index->GetInternal("_mapping");
  ASSERT_TRUE(stored && stored->has_value());
  EXPECT_EQ(**stored, index->Mapping()->MarshalJson());
  EXPECT_TRUE(index->Close());
}

// An existing empty directory is accepted. Once it holds metadata, a second Create fails with
// kPathExists. An empty storage name is refused, and an unknown engine type fails only after the
// metadata file has been written.
TEST_F(IndexImplTest, CreateRefusesExistingMetadataButTakesAnEmptyDirectory) {
  std::filesystem::create_directory(dir_ + "/empty");
  auto index = create("empty");
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(index->Close());

  auto again = IndexImpl::Create(dir_ + "/empty", testMapping(), "fake", "karst", {});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "cannot create new index, path already exists");
  EXPECT_TRUE(IsError(again.error(), ErrorCode::kPathExists));

  auto noStore = IndexImpl::Create(dir_ + "/other", testMapping(), "fake", "", {});
  ASSERT_FALSE(noStore);
  EXPECT_EQ(noStore.error().message(), "nimbo not configured for file based indexing");

  auto unknown = IndexImpl::Create(dir_ + "/unknown", testMapping(), "no-such-engine", "karst", {});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().message(), "unknown index type");
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/unknown/index_meta.json"));
}

TEST_F(IndexImplTest, InMemoryIndexWritesNoFiles) {
  auto index = IndexImpl::Create("", testMapping(), "fake", "karst", {});
  ASSERT_TRUE(index);
  EXPECT_EQ(testing::FakeState().lastConfig.at("path").as_string(), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir_));
  EXPECT_TRUE((*index)->Close());
}

TEST_F(IndexImplTest, OpenReadsMetadataAndMapping) {
  auto created = create("reopen");
  ASSERT_NE(created, nullptr);
  ASSERT_TRUE(created->Close());

  // Run-time options are merged into the config on open, and error_if_exists is false here, unlike
  // on create.
  auto opened = IndexImpl::Open(dir_ + "/reopen", {{"read_only", true}, {"create_if_missing", true}});
  ASSERT_TRUE(opened) << opened.error().message();
  const auto& config = testing::FakeState().lastConfig;
  EXPECT_EQ(config.at("error_if_exists").as_bool(), false);
  // Run-time values win over the saved and the fixed keys.
  EXPECT_EQ(config.at("create_if_missing").as_bool(), true);
  EXPECT_EQ(config.at("read_only").as_bool(), true);
  EXPECT_EQ((*opened)->Mapping()->MarshalJson(), testMapping()->MarshalJson());
  EXPECT_TRUE((*opened)->Close());
}

TEST_F(IndexImplTest, OpenFailures) {
  struct Case {
    std::string name;
    // Each case gives a directory name and what to write as its metadata. "wrongkind" parses as
    // JSON but has a storage value of the wrong type, so it is reported as corrupt just like
    // unparsable text. "{}" defaults the index type to "quern", which is not registered in these
    // tests.
    const char* meta;  // nullptr: no metadata file
    std::string error;
  } cases[] = {
      {"nometa", nullptr, "cannot open index, metadata missing"},
      {"corrupt", "{\"storage\":", "cannot open index, metadata corrupt"},
      {"wrongkind", "{\"storage\":5}", "cannot open index, metadata corrupt"},
      // An empty index type means the key-value engine, not built here.
      {"defaulted", "{}", "unknown index type"},
  };
  for (const auto& c : cases) {
    std::filesystem::create_directory(dir_ + "/" + c.name);
    // The temporary stream is flushed and closed at the end of this statement, so Open sees the
    // written contents.
    if (c.meta != nullptr) std::ofstream(dir_ + "/" + c.name + "/index_meta.json") << c.meta;
    auto opened = IndexImpl::Open(dir_ + "/" + c.name, {});
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error().message(), c.error) << c.name;
  }
  // A path that was never created gives a different error from a directory that has no metadata
  // file.
  auto missing = IndexImpl::Open(dir_ + "/absent", {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "cannot open index, path does not exist");

  EXPECT_EQ(OpenIndexMeta(dir_ + "/defaulted")->IndexType, "quern");
}

TEST_F(IndexImplTest, StoredMappingThatDoesNotParseFailsTheOpen) {
  auto created = create("badmapping");
  ASSERT_NE(created, nullptr);
  ASSERT_TRUE(created->SetInternal("_mapping", "{oops"));
  ASSERT_TRUE(created->Close());
  // closes is read before Open, so the single extra close shows that the engine opened to read the
  // mapping was shut down after the parse failed.
  const int closesBefore = testing::FakeState().closes;
  auto opened = IndexImpl::Open(dir_ + "/badmapping", {});
  ASSERT_FALSE(opened);
  // rfind with position 0 only matches at the start, so this checks that the message begins with
  // the prefix; the stored text follows after "mapping contents:".
  EXPECT_EQ(opened.error().message().rfind("error parsing mapping JSON: ", 0), 0u) << opened.error().message();
  EXPECT_NE(opened.error().message().find("\nmapping contents:\n{oops"), std::string::npos);
  EXPECT_EQ(testing::FakeState().closes, closesBefore + 1);  // the engine is not left running
}

TEST_F(IndexImplTest, EveryOperationAfterCloseAnswersIndexClosed) {
  auto index = create("closing");
  ASSERT_NE(index, nullptr);
  ASSERT_TRUE(index->Close());
  const std::string closed = "index is closed";
  EXPECT_EQ(index->Delete("a").error().message(), closed);
  EXPECT_EQ(index->DocCount().error().message(), closed);
  EXPECT_EQ(index->Fields().error().message(), closed);
  EXPECT_EQ(index->Document("a").error().message(), closed);
  EXPECT_EQ(index->GetInternal("k").error().message(), closed);
  EXPECT_EQ(index->SetInternal("k", "v").error().message(), closed);
  EXPECT_EQ(index->DeleteInternal("k").error().message(), closed);
  EXPECT_EQ(index->FieldDict("f").error().message(), closed);
  EXPECT_EQ(index->FieldDictPrefix("f", "p").error().message(), closed);
  // NewBatch still works on a closed index, so the closed error has to come from ApplyBatch.
  auto batch = index->NewBatch();
  EXPECT_EQ(index->ApplyBatch(*batch).error().message(), closed);
  // An empty ID is refused before the open check.
  EXPECT_EQ(index->Delete("").error().message(), "document ID cannot be empty");
  EXPECT_EQ(index->IndexDocument("", boost::json::value()).error().message(), "document ID cannot be empty");
}

TEST_F(IndexImplTest, IndexingMapsTheDocumentThroughTheMapping) {
  auto index = create("docs");
  ASSERT_NE(index, nullptr);
  ASSERT_TRUE(index->IndexDocument("d1", boost::json::parse(R"({"title":"hello","n":1})")));
  // A bare JSON string is accepted as a document too, so the count reaches 2 before the delete
  // drops it to 1.
  ASSERT_TRUE(index->IndexDocument("d2", boost::json::parse("\"bare\"")));
  EXPECT_EQ(index->DocCount().value(), 2u);
  ASSERT_TRUE(index->Delete("d1"));
  EXPECT_EQ(index->DocCount().value(), 1u);
  EXPECT_TRUE(index->Close());
}

// Close waits while a field dictionary is open. The 50 ms pause only shows that the closer has not
// finished in that time; closing the dictionary then lets the join complete.
TEST_F(IndexImplTest, FieldDictionaryHoldsTheIndexOpenUntilClosed) {
  auto index = create("dicts");
  ASSERT_NE(index, nullptr);
  auto dict = index->FieldDict("title");
  ASSERT_TRUE(dict);
  std::atomic<bool> closed{false};
  std::thread closer([&] {
    EXPECT_TRUE(index->Close());
    closed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(closed.load());
  EXPECT_TRUE((*dict)->Close());
  closer.join();
  EXPECT_TRUE(closed.load());
}

TEST_F(IndexImplTest, FieldDictionaryWalksAsTheEngineDictionaryDoes) {
  auto index = create("walk");
  ASSERT_NE(index, nullptr);
  // The terms must be set before FieldDict is called, and the fake reports each term with a count
  // of 1.
  testing::FakeState().dictTerms = {"apple", "pear"};
  auto dict = index->FieldDict("f");
  ASSERT_TRUE(dict);
  std::vector<std::pair<std::string, uint64_t>> entries;
  for ((*dict)->SeekToFirst(); (*dict)->Valid(); (*dict)->Next()) {
    entries.emplace_back((*dict)->entry().Term, (*dict)->entry().Count);
  }
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, uint64_t>>{{"apple", 1}, {"pear", 1}}));
  EXPECT_TRUE((*dict)->status());
  EXPECT_TRUE((*dict)->Close());

  // The engine dictionary's error ends the walk with that error.
  testing::FakeState().failDictWalk = true;
  // Assigning the new result releases the previous dictionary, which was already closed. With
  // failDictWalk set, the first entry is still returned and Next ends the walk with the error.
  dict = index->FieldDict("f");
  ASSERT_TRUE(dict);
  (*dict)->SeekToFirst();
  ASSERT_TRUE((*dict)->Valid());
  EXPECT_EQ((*dict)->entry().Term, "apple");
  (*dict)->Next();
  EXPECT_FALSE((*dict)->Valid());
  ASSERT_FALSE((*dict)->status());
  EXPECT_EQ((*dict)->status().error().message(), "dictionary damaged");
  EXPECT_TRUE((*dict)->Close());
  EXPECT_TRUE(index->Close());
}

// Every operation that reads through an engine reader closes it, on success
// and on failure; a close error fails an operation that otherwise
// succeeded.
TEST_F(IndexImplTest, ReadersAreClosedOnEveryPathAndTheirCloseErrorsReported) {
  auto index = create("readers");
  ASSERT_NE(index, nullptr);
  // Holding a reference to the live counter means every later check reads the current count.
  const int& open = testing::FakeState().openReaders;
  ASSERT_EQ(open, 0);
  EXPECT_TRUE(index->DocCount());
  EXPECT_TRUE(index->Fields());
  EXPECT_TRUE(index->Document("a"));
  EXPECT_TRUE(index->GetInternal("k"));
  auto dict = index->FieldDict("f");
  ASSERT_TRUE(dict);
  EXPECT_EQ(open, 1);  // the dictionary keeps its reader
  EXPECT_TRUE((*dict)->Close());
  EXPECT_EQ(open, 0);
  // A dictionary dropped without closing lets go of its reader (and lock).
  ASSERT_TRUE(index->FieldDict("f"));
  EXPECT_EQ(open, 0);

  // A failure to create the dictionary still closes the reader it opened.
  testing::FakeState().failFieldDict = true;
  EXPECT_EQ(index->FieldDict("f").error().message(), "fake reader has no dictionaries");
  EXPECT_EQ(open, 0);
  testing::FakeState().failFieldDict = false;

  // Every read succeeds while this flag is set, yet each operation still reports the reader's
  // close error.
  testing::FakeState().failReaderClose = true;
  const std::string closeError = "fake reader failed to close";
  EXPECT_EQ(index->DocCount().error().message(), closeError);
  EXPECT_EQ(index->Fields().error().message(), closeError);
  EXPECT_EQ(index->Document("a").error().message(), closeError);
  EXPECT_EQ(index->GetInternal("k").error().message(), closeError);
  dict = index->FieldDict("f");
  ASSERT_TRUE(dict);
  EXPECT_EQ((*dict)->Close().error().message(), closeError);
  EXPECT_EQ(open, 0);
  ASSERT_TRUE(index->Close());

  // Opening reads the stored mapping through a reader too.
  auto opened = IndexImpl::Open(dir_ + "/readers", {});
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message(), closeError);
  EXPECT_EQ(open, 0);
}

TEST_F(IndexImplTest, SetNameMovesTheStatistics) {
  auto index = create("stats");
  ASSERT_NE(index, nullptr);
  // Before SetName, statistics are published under the index path. After a rename they move under
  // the new name, and after Close they are removed.
  const std::string pathName = "\"" + dir_ + "/stats\":{\"index\":{\"fake_updates\":0},\"search_time\":0,\"searches\":0}";
  EXPECT_NE(RenderVars().find(pathName), std::string::npos) << RenderVars();
  index->SetName("stats");
  const std::string vars = RenderVars();
  EXPECT_EQ(vars.find(pathName), std::string::npos);
  EXPECT_NE(vars.find("\"stats\":{\"index\":{\"fake_updates\":0},\"search_time\":0,\"searches\":0}"),
            std::string::npos)
      << vars;
  ASSERT_TRUE(index->Close());
  EXPECT_EQ(RenderVars().find("\"stats\":{"), std::string::npos);
  // A closed index publishes nothing under a new name either.
  index->SetName("renamed");
  EXPECT_EQ(index->Name(), "renamed");
  EXPECT_EQ(RenderVars().find("\"renamed\":{"), std::string::npos);
}

TEST_F(IndexImplTest, BatchOperationsReplaceEachOther) {
  auto index = create("batches");
  ASSERT_NE(index, nullptr);
  auto batch = index->NewBatch();
  // An empty ID is dropped without error, a repeated delete of "a" stays one op, and SetInternal
  // followed by DeleteInternal on "k" leaves one internal op: Size 1 + 1 = 2.
  batch->Delete("");  // ignored
  EXPECT_EQ(batch->Size(), 0u);
  batch->Delete("a");
  batch->Delete("a");
  batch->SetInternal("k", "v");
  batch->DeleteInternal("k");
  EXPECT_EQ(batch->Size(), 2u);
  EXPECT_EQ(batch->String(), "Batch (1 ops, 1 internal ops)\n\tDELETE - 'a'\n\tDELETE INTERNAL - 'k'\n");
  EXPECT_EQ(batch->IndexDocument("", boost::json::value()).error().message(), "document ID cannot be empty");
  ASSERT_TRUE(batch->IndexDocument("b", boost::json::parse(R"({"title":"x"})")));
  EXPECT_GT(batch->LastDocSize(), 0u);
  EXPECT_EQ(batch->TotalDocsSize(), batch->LastDocSize());
  // Deleting "b" replaces its pending index operation, so String lists two deletes.
  batch->Delete("b");
  EXPECT_EQ(batch->String(), "Batch (2 ops, 1 internal ops)\n\tDELETE - 'a'\n\tDELETE - 'b'\n\tDELETE INTERNAL - 'k'\n");

  auto other = index->NewBatch();
  other->Delete("bb");
  // Merging adds other's delete of "bb", giving 3 ops plus 1 internal op, which makes Size 4.
  // Merging nullptr changes nothing.
  batch->Merge(other.get());
  batch->Merge(nullptr);
  EXPECT_EQ(batch->Size(), 4u);
  EXPECT_EQ(batch->TotalDocsSize(), 4u);  // deletes count their IDs only
  batch->Reset();
  EXPECT_EQ(batch->Size(), 0u);
  EXPECT_EQ(batch->TotalDocsSize(), 0u);
  EXPECT_TRUE(index->Close());
}

}  // namespace
}  // namespace nimbo
