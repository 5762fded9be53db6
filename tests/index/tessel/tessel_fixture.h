#pragma once
// An engine on a fresh directory, documents mapped by the default mapping,
// and the few reads the engine tests check through.

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "index/analysis_queue.h"
#include "index/tessel/tessel.h"
#include "mapping/index_mapping.h"
#include "nimbo/config.h"
#include "nimbo/document_mapper.h"

namespace nimbo::tessel::testing {

class TesselTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mapping's analysers come from the library's registries.
    Config();
    std::string tmpl = (std::filesystem::temp_directory_path() / "tessel-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    if (engine_) {
      ASSERT_TRUE(engine_->Close());
    }
    engine_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::string storePath() const { return dir_ + "/store"; }

  // Opens an engine on the test's directory ("" keeps it in memory) with
  // extra configuration keys.
  Tessel& Start(boost::json::object config = {}, bool inMemory = false) {
    if (!config.contains("path")) config["path"] = inMemory ? "" : storePath();
    auto engine = Tessel::NewTessel("", config, queue_);
    EXPECT_TRUE(engine) << engine.error().message();
    engine_ = std::move(*engine);
    auto opened = engine_->Open();
    EXPECT_TRUE(opened) << opened.error().message();
    return *engine_;
  }
  void Restart(boost::json::object config = {}) {
    ASSERT_TRUE(engine_->Close());
    engine_.reset();
    Start(std::move(config));
  }

  std::shared_ptr<const analysed::Document> Doc(std::string_view id, std::string_view json) {
    auto doc = MapDocument(mapping_.get(), id, boost::json::parse(json));
    EXPECT_TRUE(doc) << doc.error().message();
    return *doc;
  }

  uint64_t Count() {
    auto reader = engine_->Reader();
    EXPECT_TRUE(reader);
    auto count = (*reader)->DocCount();
    EXPECT_TRUE(count);
    return *count;
  }
  // The stored "body" field of a document, or nullopt when absent.
  std::optional<std::string> Body(std::string_view id) {
    auto reader = engine_->Reader();
    EXPECT_TRUE(reader);
    auto doc = (*reader)->StoredDocument(id);
    EXPECT_TRUE(doc) << doc.error().message();
    if (!*doc) return std::nullopt;
    std::string body;
    (*doc)->VisitFields([&](analysed::Field& field) {
      if (field.Name() == "body") body = std::string(field.Value());
    });
    return body;
  }
  std::shared_ptr<IndexSnapshot> Root() { return engine_->LoadSnapshot(engine_->RootKarstSnapshotEpochs()->front()).value(); }
  // Waits up to ten seconds for a condition that background work brings
  // about; answers whether it came.
  template <typename Condition>
  bool Eventually(Condition condition) {
    for (int i = 0; i < 1000; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
  }
  std::vector<std::string> SegmentFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(storePath())) {
      if (entry.path().extension() == ".plinth") files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  std::string dir_;
  index::AnalysisQueue queue_{2};
  std::shared_ptr<mapping::IndexMapping> mapping_ = mapping::NewIndexMapping();
  std::unique_ptr<Tessel> engine_;
};

}  // namespace nimbo::tessel::testing
