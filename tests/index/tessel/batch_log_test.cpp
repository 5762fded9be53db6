#include "index/tessel/batch_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "index/tessel/logged_batch.h"
#include "tessel_fixture.h"

namespace nimbo::tessel::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> logFiles(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() == ".log") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::pair<uint64_t, std::string>> recordsOf(const BatchLog::Contents& contents) {
  std::vector<std::pair<uint64_t, std::string>> records;
  for (const auto& file : contents.files) {
    for (const auto& record : file.records) records.emplace_back(record.epoch, record.payload);
  }
  return records;
}

class BatchLogTest : public TesselTest {
 protected:
  void SetUp() override {
    TesselTest::SetUp();
    fs::create_directories(storePath());
  }
  std::unique_ptr<BatchLog> OpenLog(uint64_t coveredAt = 0) {
    auto contents = BatchLog::Read(storePath());
    EXPECT_TRUE(contents) << contents.error().message();
    auto log = BatchLog::Open(storePath(), *contents, coveredAt, "plinth", 15);
    EXPECT_TRUE(log) << log.error().message();
    return std::move(*log);
  }
  void Append(BatchLog& log, uint64_t epoch, std::string_view payload) {
    auto at = log.Append(epoch, payload);
    ASSERT_TRUE(at) << at.error().message();
    ASSERT_TRUE(log.Sync(*at));
  }
};

TEST_F(BatchLogTest, RecordsReadBackInOrderAcrossRotationsUntilCovered) {
  auto log = OpenLog();
  Append(*log, 3, "three");
  Append(*log, 5, std::string(100000, 'x'));
  ASSERT_TRUE(log->Rotate());
  ASSERT_TRUE(log->Rotate());  // nothing appended since: no new file
  Append(*log, 6, "");
  EXPECT_EQ(log->Files(), 2u);

  auto contents = BatchLog::Read(storePath());
  ASSERT_TRUE(contents) << contents.error().message();
  const auto records = recordsOf(*contents);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], std::make_pair(uint64_t{3}, std::string("three")));
  EXPECT_EQ(records[1].second.size(), 100000u);
  EXPECT_EQ(records[2], std::make_pair(uint64_t{6}, std::string()));
  EXPECT_EQ(contents->maxEpoch, 6u);
  EXPECT_EQ(contents->files[0].segmentType, "plinth");
  EXPECT_EQ(contents->files[0].segmentVersion, 15u);

  // The first file ends at epoch 5; the current one is never removed.
  log->RemoveCovered(4);
  EXPECT_EQ(logFiles(storePath()).size(), 2u);
  log->RemoveCovered(6);
  EXPECT_EQ(logFiles(storePath()).size(), 1u);
  EXPECT_EQ(log->Files(), 1u);
}

TEST_F(BatchLogTest, TornTailOfTheNewestFileIsCutOffWhileDamageElsewhereFailsNamingTheFile) {
  {
    auto log = OpenLog();
    Append(*log, 1, "kept");
    Append(*log, 2, "torn");
  }
  const std::string newest = storePath() + "/" + logFiles(storePath()).back();
  fs::resize_file(newest, fs::file_size(newest) - 2);

  auto contents = BatchLog::Read(storePath());
  ASSERT_TRUE(contents) << contents.error().message();
  ASSERT_EQ(recordsOf(*contents).size(), 1u);

  // Opening cuts the torn record off, so the file reads whole once a newer
  // one follows it.
  { auto log = OpenLog(1); }
  contents = BatchLog::Read(storePath());
  ASSERT_TRUE(contents) << contents.error().message();
  EXPECT_EQ(recordsOf(*contents).size(), 1u);

  // In the newest file, a record that does not check out with more records
  // after it is damage too.
  {
    auto log = OpenLog(1);
    Append(*log, 2, "first");
    Append(*log, 3, "second");
  }
  const std::string latest = storePath() + "/" + logFiles(storePath()).back();
  {
    std::fstream file(latest, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(-30, std::ios::end);  // inside "first"
    file.put('X');
  }
  auto middle = BatchLog::Read(storePath());
  ASSERT_FALSE(middle);
  EXPECT_NE(middle.error().message().find(latest), std::string::npos) << middle.error().message();
  fs::remove(latest);
  { auto log = OpenLog(1); }  // a newer file follows the one damaged next

  // A record that does not check out in an older file is damage.
  const std::string older = storePath() + "/" + logFiles(storePath()).front();
  {
    std::fstream file(older, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(-1, std::ios::end);
    file.put('X');
  }
  auto damaged = BatchLog::Read(storePath());
  ASSERT_FALSE(damaged);
  EXPECT_NE(damaged.error().message().find(older), std::string::npos) << damaged.error().message();
  EXPECT_NE(damaged.error().message().find("damaged record"), std::string::npos);
}

TEST(LoggedBatch, EncodesIdsInternalChangesAndSegmentBytes) {
  const std::vector<std::string> ids = {"a", "", std::string(300, 'z')};
  const std::vector<std::pair<std::string, std::optional<std::string>>> internal = {{"k", "v"}, {"gone", std::nullopt}};
  const std::string payload = EncodeLoggedBatch(ids, internal, nullptr);
  auto decoded = DecodeLoggedBatch(payload);
  ASSERT_TRUE(decoded) << decoded.error().message();
  EXPECT_EQ(decoded->ids, ids);
  EXPECT_EQ(decoded->internal, internal);
  EXPECT_TRUE(decoded->segment.empty());
  EXPECT_FALSE(DecodeLoggedBatch(payload.substr(0, payload.size() - 3)));
  EXPECT_FALSE(DecodeLoggedBatch("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"));
}

// The engine with its log: what an acknowledged batch leaves on disk is
// enough to rebuild it, copied as a crash would leave the directory.
class LoggedEngineTest : public TesselTest {
 protected:
  // Opens a copy of the store as it is now (with `logsFrom`'s log files
  // instead of the store's own, when given), as a second engine.
  std::unique_ptr<Tessel> OpenCopy(const std::string& name, const std::string& logsFrom = "") {
    const std::string copy = dir_ + "/" + name;
    fs::copy(storePath(), copy, fs::copy_options::recursive);
    if (!logsFrom.empty()) {
      for (const auto& file : logFiles(copy)) fs::remove(copy + "/" + file);
      for (const auto& file : logFiles(logsFrom)) fs::copy(logsFrom + "/" + file, copy + "/" + file);
    }
    auto engine = Tessel::NewTessel("", {{"path", copy}}, queue_);
    EXPECT_TRUE(engine) << engine.error().message();
    auto opened = (*engine)->Open();
    EXPECT_TRUE(opened) << opened.error().message();
    return opened ? std::move(*engine) : nullptr;
  }
  static std::optional<std::string> BodyIn(Tessel& engine, std::string_view id) {
    auto reader = engine.Reader();
    auto doc = (*reader)->StoredDocument(id);
    if (!doc || !*doc) return std::nullopt;
    std::string body;
    (*doc)->VisitFields([&](analysed::Field& field) {
      if (field.Name() == "body") body = std::string(field.Value());
    });
    return body;
  }
  bool Persisted() {
    return engine_->Stats().at("LastPersistedEpoch").as_uint64() >= engine_->Stats().at("CurRootEpoch").as_uint64();
  }
};

TEST_F(LoggedEngineTest, AcknowledgedSmallBatchesSurviveACrashBeforeAnySegmentFile) {
  Start();
  ASSERT_TRUE(engine_->Update(Doc("a", R"({"body":"one"})")));
  ASSERT_TRUE(engine_->Update(Doc("b", R"({"body":"two"})")));
  ASSERT_TRUE(engine_->Delete("a"));
  ASSERT_TRUE(engine_->SetInternal("k", "v"));
  auto crashed = OpenCopy("crashed");
  ASSERT_NE(crashed, nullptr);
  EXPECT_EQ(BodyIn(*crashed, "a"), std::nullopt);
  EXPECT_EQ(BodyIn(*crashed, "b"), "two");
  EXPECT_EQ((*crashed->Reader())->GetInternal("k").value(), std::optional<std::string>("v"));

  // Crashing again before anything was persisted replays the old records
  // and the new ones, in order.
  ASSERT_TRUE(crashed->Update(Doc("b", R"({"body":"three"})")));
  const std::string crashedPath = crashed->Path();
  const std::string again = dir_ + "/again";
  fs::copy(crashedPath, again, fs::copy_options::recursive);
  auto reopened = Tessel::NewTessel("", {{"path", again}}, queue_);
  ASSERT_TRUE(reopened);
  ASSERT_TRUE((*reopened)->Open());
  EXPECT_EQ(BodyIn(**reopened, "b"), "three");
  EXPECT_EQ(BodyIn(**reopened, "a"), std::nullopt);
  ASSERT_TRUE((*reopened)->Close());
  ASSERT_TRUE(crashed->Close());
}

TEST_F(LoggedEngineTest, RecordsThePersistedSnapshotHoldsAreNotAppliedAgain) {
  Start();
  ASSERT_TRUE(engine_->Update(Doc("x", R"({"body":"logged"})")));
  // The log as it was, before the persist that follows removes it.
  const std::string logs = dir_ + "/logs";
  fs::create_directories(logs);
  for (const auto& file : logFiles(storePath())) fs::copy(storePath() + "/" + file, logs + "/" + file);

  // Too big for the log: returns once persisted, with "x" replaced.
  index::Batch big;
  for (int i = 0; i < 100; ++i) big.Update(Doc("filler" + std::to_string(i), R"({"body":"f"})"));
  big.Update(Doc("x", R"({"body":"persisted"})"));
  ASSERT_TRUE(engine_->Batch(big));

  // A crash before the old log file went: its record is older than the
  // persisted snapshot and must not bring the old "x" back.
  auto crashed = OpenCopy("crashed", logs);
  ASSERT_NE(crashed, nullptr);
  EXPECT_EQ(BodyIn(*crashed, "x"), "persisted");
  EXPECT_EQ((*crashed->Reader())->DocCount().value(), 101u);
  ASSERT_TRUE(crashed->Close());
}

TEST_F(LoggedEngineTest, PersistedLogFilesGoAndCloseLeavesNothingToReplay) {
  Start();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(engine_->Update(Doc(std::to_string(i), R"({"body":"x"})")));
  ASSERT_TRUE(Eventually([&] { return Persisted(); }));
  // After the persist the log moved to a new file and the old one went.
  EXPECT_TRUE(Eventually([&] { return logFiles(storePath()).size() == 1; })) << logFiles(storePath()).size();

  ASSERT_TRUE(engine_->Update(Doc("late", R"({"body":"y"})")));
  ASSERT_TRUE(engine_->Close());
  engine_.reset();
  auto contents = BatchLog::Read(storePath());
  ASSERT_TRUE(contents);
  const auto epochs = [&] {
    auto engine = Tessel::NewTessel("", {{"path", storePath()}, {"read_only", true}}, queue_);
    EXPECT_TRUE((*engine)->Open());
    auto listed = (*engine)->RootKarstSnapshotEpochs();
    EXPECT_TRUE((*engine)->Close());
    return *listed;
  }();
  ASSERT_FALSE(epochs.empty());
  for (const auto& record : recordsOf(*contents)) EXPECT_LE(record.first, epochs.front());
  Start();
  EXPECT_EQ(Count(), 6u);
}

}  // namespace
}  // namespace nimbo::tessel::testing
