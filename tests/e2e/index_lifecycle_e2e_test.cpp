// Indexes through the server from creation to deletion: documents in and
// out, restarts, and index directories whose files were damaged while the
// server was down.

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "explorer_process.h"
#include "http_client.h"

namespace nimbo::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kBookMapping[] =
    R"({"default_mapping":{"properties":{)"
    R"("title":{"fields":[{"type":"text","analyzer":"standard","store":true,"index":true,)"
    R"("include_term_vectors":true}]},)"
    R"("pages":{"fields":[{"type":"number","store":true,"index":true,"docvalues":true}]}}}})";

class IndexLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override { restart(); }

  // Stops the running explorer, if any, and starts a new one on the same
  // data directory.
  void restart() {
    if (explorer_) explorer_->Kill(SIGTERM);
    explorer_ = std::make_unique<ExplorerProcess>(std::vector<std::string>{"-dataDir", data_.path()});
    ASSERT_TRUE(explorer_->Running()) << explorer_->Stderr();
  }

  HttpReply call(const std::string& method, const std::string& target, const std::string& body = "") {
    return Fetch(explorer_->port(), method, target, body);
  }
  void expectOk(const std::string& method, const std::string& target, const std::string& body = "") {
    const HttpReply reply = call(method, target, body);
    EXPECT_EQ(reply.status, 200) << method << " " << target << ": " << reply.body;
  }
  void createBooks(const std::string& index) {
    expectOk("PUT", "/api/" + index, kBookMapping);
    expectOk("PUT", "/api/" + index + "/moby", R"({"title":"Moby Dick","pages":635})");
    expectOk("PUT", "/api/" + index + "/emma", R"({"title":"Emma","pages":474})");
  }
  // Waits up to ten seconds until the index's engine has written all it
  // holds to segment files.
  bool persisted(const std::string& index) {
    for (int i = 0; i < 1000; ++i) {
      boost::system::error_code ec;
      const boost::json::value vars = boost::json::parse(call("GET", "/debug/vars").body, ec);
      const auto* stats = ec ? nullptr : vars.find_pointer("/nimbo/indexes/" + index + "/index", ec);
      if (stats != nullptr && stats->is_object() &&
          stats->as_object().at("LastPersistedEpoch") == stats->as_object().at("CurRootEpoch") &&
          stats->as_object().at("TotMemorySegmentsAtRoot") == 0) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  std::string count(const std::string& index) { return call("GET", "/api/" + index + "/_count").body; }
  static std::string countBody(int n) { return fmt::format("{{\"status\":\"ok\",\"count\":{}}}\n", n); }
  std::string indexDir(const std::string& index) const { return data_.path() + "/" + index; }

  TempDir data_;
  std::unique_ptr<ExplorerProcess> explorer_;
};

TEST_F(IndexLifecycleTest, DocumentsGoInAndOut) {
  createBooks("books");
  EXPECT_EQ(call("GET", "/api/books/moby").body,
            "{\"id\":\"moby\",\"fields\":{\"pages\":635,\"title\":\"Moby Dick\"}}\n");
  EXPECT_EQ(count("books"), countBody(2));
  const HttpReply fields = call("GET", "/api/books/_fields");
  ASSERT_EQ(fields.status, 200) << fields.body;
  const boost::json::value listed = boost::json::parse(fields.body);
  std::vector<std::string> names;
  for (const auto& name : listed.at("fields").as_array()) {
    names.emplace_back(name.as_string().c_str());
  }
  for (const char* name : {"title", "pages"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << fields.body;
  }

  // A second PUT replaces the document as a whole.
  expectOk("PUT", "/api/books/moby", R"({"title":"Moby-Dick; or, The Whale"})");
  EXPECT_EQ(call("GET", "/api/books/moby").body,
            "{\"id\":\"moby\",\"fields\":{\"title\":\"Moby-Dick; or, The Whale\"}}\n");
  EXPECT_EQ(count("books"), countBody(2));

  expectOk("DELETE", "/api/books/emma");
  const HttpReply gone = call("GET", "/api/books/emma");
  EXPECT_EQ(gone.status, 404);
  EXPECT_EQ(gone.body, "no such document 'emma'\n");
  expectOk("DELETE", "/api/books/never-there");
  EXPECT_EQ(count("books"), countBody(1));
}

TEST_F(IndexLifecycleTest, RefusedDocumentLeavesNothingBehind) {
  createBooks("books");
  const HttpReply refused = call("PUT", "/api/books/bad", R"({"title":"unterminated)");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body.rfind("error parsing request body as JSON: ", 0), 0u) << refused.body;
  EXPECT_EQ(call("GET", "/api/books/bad").status, 404);
  EXPECT_EQ(count("books"), countBody(2));

  // Nor did the refusal stick to the index: a good document still goes in.
  expectOk("PUT", "/api/books/bad", R"({"title":"now fine"})");
  EXPECT_EQ(count("books"), countBody(3));
}

TEST_F(IndexLifecycleTest, RestartKeepsEveryIndexWithItsDocumentsAndMapping) {
  createBooks("books");
  expectOk("DELETE", "/api/books/emma");
  expectOk("PUT", "/api/notes", R"({"default_analyzer":"keyword"})");
  expectOk("PUT", "/api/notes/n1", R"({"body":"Buy Milk"})");
  const std::string booksBefore = call("GET", "/api/books").body;
  const std::string notesBefore = call("GET", "/api/notes").body;
  ASSERT_NE(booksBefore.find("\"pages\""), std::string::npos) << booksBefore;

  restart();
  EXPECT_NE(explorer_->Stderr().find("registered index: books"), std::string::npos) << explorer_->Stderr();
  EXPECT_EQ(call("GET", "/api/books").body, booksBefore);
  EXPECT_EQ(call("GET", "/api/notes").body, notesBefore);
  EXPECT_EQ(call("GET", "/api/books/moby").body,
            "{\"id\":\"moby\",\"fields\":{\"pages\":635,\"title\":\"Moby Dick\"}}\n");
  EXPECT_EQ(call("GET", "/api/books/emma").status, 404);
  EXPECT_EQ(count("books"), countBody(1));
  EXPECT_EQ(call("GET", "/api/notes/n1").body, "{\"id\":\"n1\",\"fields\":{\"body\":\"Buy Milk\"}}\n");

  // The reopened indexes take writes, and those last too.
  expectOk("PUT", "/api/notes/n2", R"({"body":"Call Ann"})");
  restart();
  EXPECT_EQ(count("notes"), countBody(2));
}

// Acknowledged PUTs sit in the batch log for up to a second before the
// persister writes them out; a stop signal closes the indexes, which
// persists them, so the next start has nothing to replay.
TEST_F(IndexLifecycleTest, AStopSignalClosesTheIndexesSoTheNextStartReplaysNothing) {
  createBooks("books");
  EXPECT_EQ(explorer_->Kill(SIGTERM), 0) << explorer_->Stderr();
  EXPECT_NE(explorer_->Stderr().find("stopped"), std::string::npos) << explorer_->Stderr();

  restart();
  EXPECT_EQ(explorer_->Stderr().find("replayed"), std::string::npos) << explorer_->Stderr();
  EXPECT_EQ(count("books"), countBody(2));
}

TEST_F(IndexLifecycleTest, DeletedIndexLeavesNoDirectoryAndItsNameIsFree) {
  createBooks("books");
  ASSERT_TRUE(fs::exists(indexDir("books") + "/store"));
  expectOk("DELETE", "/api/books");
  EXPECT_FALSE(fs::exists(indexDir("books")));
  EXPECT_EQ(call("GET", "/api/books").status, 404);
  EXPECT_EQ(call("GET", "/api").body, "{\"status\":\"ok\",\"indexes\":[]}\n");

  // The old engine is closed: nothing of it comes back under the reused name.
  expectOk("PUT", "/api/books", kBookMapping);
  EXPECT_EQ(count("books"), countBody(0));
  EXPECT_EQ(call("GET", "/api/books/moby").status, 404);
  restart();
  EXPECT_EQ(count("books"), countBody(0));
}

// Damage done to a stopped index's store directory; returns the name of a
// file it damaged, which the error must name.
// Damages files of an index's store; the names of the files damaged, any
// of which the error may name (the engine stops at the first it opens).
using Damage = std::function<std::vector<std::string>(const fs::path& store)>;

std::string truncateToHalf(const fs::path& file) {
  fs::resize_file(file, fs::file_size(file) / 2);
  return file.filename().string();
}

std::string overwrite(const fs::path& file) {
  const auto size = fs::file_size(file);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  for (uintmax_t i = 0; i < size; ++i) out.put(static_cast<char>(0xA5 ^ (i * 31)));
  return file.filename().string();
}

std::vector<fs::path> filesEndingIn(const fs::path& store, std::string_view extension) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(store)) {
    if (entry.path().extension() == extension) files.push_back(entry.path());
  }
  return files;
}

TEST_F(IndexLifecycleTest, DamagedIndexIsReportedByFileWhileTheOthersServe) {
  struct Case {
    const char* index;
    Damage damage;
  } cases[] = {
      {"root-truncated",
       [](const fs::path& store) {
         // The root file grows ahead of its pages, so half of it may still
         // hold every page in use; ten thousand bytes never hold the four
         // pages the smallest store has.
         fs::resize_file(store / "root.karst", 10000);
         return std::vector<std::string>{"root.karst"};
       }},
      {"root-overwritten", [](const fs::path& store) { return std::vector{overwrite(store / "root.karst")}; }},
      {"segments-truncated",
       [](const fs::path& store) {
         std::vector<std::string> names;
         for (const auto& file : filesEndingIn(store, ".plinth")) names.push_back(truncateToHalf(file));
         return names;
       }},
      {"log-overwritten",
       [](const fs::path& store) {
         std::vector<std::string> names;
         for (const auto& file : filesEndingIn(store, ".log")) names.push_back(overwrite(file));
         return names;
       }},
  };
  createBooks("good");
  for (const auto& c : cases) createBooks(c.index);
  // Every document is in a segment file, not only in the batch log, before
  // the kill.
  for (const auto& c : cases) ASSERT_TRUE(persisted(c.index)) << c.index;
  explorer_->Kill(SIGKILL);

  std::vector<std::vector<std::string>> damagedFiles;
  for (const auto& c : cases) {
    damagedFiles.push_back(c.damage(indexDir(c.index) + "/store"));
    ASSERT_FALSE(damagedFiles.back().empty()) << c.index << ": nothing to damage";
  }
  restart();

  const std::string log = explorer_->Stderr();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].index);
    const std::string opening = fmt::format("error opening index {}: ", indexDir(cases[i].index));
    const size_t line = log.find(opening);
    ASSERT_NE(line, std::string::npos) << log;
    const std::string message = log.substr(line, log.find('\n', line) - line);
    EXPECT_TRUE(std::ranges::any_of(damagedFiles[i],
                                    [&](const std::string& name) { return message.find(name) != std::string::npos; }))
        << message;
    EXPECT_EQ(call("GET", std::string("/api/") + cases[i].index).status, 404);
  }
  EXPECT_EQ(call("GET", "/api").body, "{\"status\":\"ok\",\"indexes\":[\"good\"]}\n");
  EXPECT_EQ(count("good"), countBody(2));
  expectOk("PUT", "/api/good/persuasion", R"({"title":"Persuasion"})");
  EXPECT_EQ(count("good"), countBody(3));
}

}  // namespace
}  // namespace nimbo::e2e
