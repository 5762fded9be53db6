/*
 * Tests ParseTesselConfig on JSON objects in four ways: the defaults a bare path gets, the value
 * read for every key, wrong-typed values that are quietly ignored, and values refused with an
 * exact message. ParsePersisterOptions is tested on its own: it lays named fields over its
 * defaults, and when it cannot convert a field it names that field and the expected type.
 */
#include "index/tessel/tessel_config.h"

#include <gtest/gtest.h>

#include <boost/json/parse.hpp>

namespace nimbo::tessel {
namespace {

// as_object throws on anything but an object; every input here is one.
Result<TesselConfig> Parse(std::string_view json) { return ParseTesselConfig(boost::json::parse(json).as_object()); }

TEST(TesselConfig, DefaultsWithOnlyAPath) {
  // Unknown keys are ignored.
  auto config = Parse(R"({"path": "/idx", "unknown": 1})");
  ASSERT_TRUE(config.has_value()) << config.error().message();
  EXPECT_EQ(config->path, "/idx");
  EXPECT_FALSE(config->readOnly);
  EXPECT_FALSE(config->unsafeBatch);
  EXPECT_EQ(config->eventCallbackName, "");
  EXPECT_EQ(config->plugin, &DefaultSegmentPlugin());
  EXPECT_FALSE(config->karstTimeout.has_value());
  EXPECT_EQ(config->numSnapshotsToKeep, 1);
  EXPECT_TRUE(config->persisterOptions.is_null());
  EXPECT_TRUE(config->mergePlanOptions.is_null());

  // An empty path turns unsafeBatch on even though the key is absent.
  auto memoryOnly = Parse(R"({"path": ""})");
  ASSERT_TRUE(memoryOnly.has_value());
  EXPECT_TRUE(memoryOnly->unsafeBatch) << "an index without a directory cannot wait for persistence";
}

TEST(TesselConfig, ReadsEveryKey) {
  // Numbers may be fractional: 3.9 snapshots truncate to 3, and 15.0 selects version 15. "1m30s"
  // is 60 + 30 = 90 seconds. The two option objects are kept as raw JSON.
  auto config = Parse(R"({"path": "/idx", "read_only": true, "unsafe_batch": true,
      "eventCallbackName": "ev", "asyncErrorCallbackName": "err", "karst_timeout": "1m30s",
      "numSnapshotsToKeep": 3.9, "forceSegmentType": "plinth", "forceSegmentVersion": 15.0,
      "tesselPersisterOptions": {"PersisterNapTimeMSec": 5}, "tesselMergePlanOptions": {"TierGrowth": 3}})");
  ASSERT_TRUE(config.has_value()) << config.error().message();
  EXPECT_TRUE(config->readOnly);
  EXPECT_TRUE(config->unsafeBatch);
  EXPECT_EQ(config->eventCallbackName, "ev");
  EXPECT_EQ(config->asyncErrorCallbackName, "err");
  EXPECT_EQ(config->karstTimeout, std::chrono::seconds(90));
  EXPECT_EQ(config->numSnapshotsToKeep, 3);
  EXPECT_EQ(config->plugin->Version(), 15u);
  EXPECT_EQ(config->persisterOptions.at("PersisterNapTimeMSec").as_int64(), 5);
  EXPECT_EQ(config->mergePlanOptions.at("TierGrowth").as_int64(), 3);
}

TEST(TesselConfig, IgnoresValuesThatHaveNoMessage) {
  struct Case {
    const char* json;
  };
  const Case cases[] = {
      {R"({"path": "/idx", "read_only": "yes", "unsafe_batch": 1, "eventCallbackName": 7})"},
      // A version that is not a number forces nothing.
      {R"({"path": "/idx", "forceSegmentVersion": "12"})"},
      // A type "" or a version 0 keeps the default plugin.
      {R"({"path": "/idx", "forceSegmentVersion": 12, "forceSegmentType": ""})"},
      {R"({"path": "/idx", "forceSegmentVersion": 0, "forceSegmentType": "lattice"})"},
      // At or below 0 keeps 1.
      {R"({"path": "/idx", "numSnapshotsToKeep": 0})"},
      {R"({"path": "/idx", "numSnapshotsToKeep": -2.5})"},
  };
  // Every case must parse and leave each checked field at its default, because wrong-typed values
  // are skipped, not refused.
  for (const Case& c : cases) {
    auto config = Parse(c.json);
    ASSERT_TRUE(config.has_value()) << c.json << ": " << config.error().message();
    EXPECT_FALSE(config->readOnly) << c.json;
    EXPECT_FALSE(config->unsafeBatch) << c.json;
    EXPECT_EQ(config->eventCallbackName, "") << c.json;
    EXPECT_EQ(config->plugin, &DefaultSegmentPlugin()) << c.json;
    EXPECT_EQ(config->numSnapshotsToKeep, 1) << c.json;
  }
}

TEST(TesselConfig, RefusesBadValues) {
  struct Case {
    const char* json;
    const char* error;
  };
  // The forced version is truncated (12.7 reports 12) and needs a string type, and only plinth at
  // version 15 is supported. A duration must be a string with a unit. numSnapshotsToKeep must be a
  // number, so an explicit null is refused, while an absent key defaults to 1.
  const Case cases[] = {
      {R"({})", "must specify path"},
      {R"({"path": null})", "must specify path"},
      {R"({"path": 5})", "must specify path"},
      // The forced format is checked before the path.
      {R"({"forceSegmentVersion": 12.7})", "forceSegmentVersion set to 12, must also specify forceSegmentType"},
      {R"({"path": "/idx", "forceSegmentVersion": 12, "forceSegmentType": 1})",
       "forceSegmentVersion set to 12, must also specify forceSegmentType"},
      {R"({"path": "/idx", "forceSegmentVersion": 15, "forceSegmentType": "lattice"})",
       "unsupported segment type: lattice, supported: [plinth]"},
      {R"({"path": "/idx", "forceSegmentVersion": 12, "forceSegmentType": "plinth"})",
       "unsupported version 12 for segment type: plinth, supported: [15]"},
      {R"({"path": "/idx", "karst_timeout": "soon"})",
       R"(invalid duration specified for karst_timeout: invalid duration "soon")"},
      {R"({"path": "/idx", "karst_timeout": "10"})",
       R"(invalid duration specified for karst_timeout: missing unit in duration "10")"},
      {R"({"path": "/idx", "karst_timeout": 10})",
       "invalid duration specified for karst_timeout: expects a duration string"},
      {R"({"path": "/idx", "numSnapshotsToKeep": "3"})", "numSnapshotsToKeep parse err: expects int or float64 value"},
      {R"({"path": "/idx", "numSnapshotsToKeep": null})", "numSnapshotsToKeep parse err: expects int or float64 value"},
  };
  // Each case must fail with exactly its message.
  for (const Case& c : cases) {
    auto config = Parse(c.json);
    ASSERT_FALSE(config.has_value()) << c.json;
    EXPECT_EQ(config.error().message(), c.error) << c.json;
  }
}

TEST(PersisterOptions, ParsesFieldsByNameOverTheDefaults) {
  // A null value yields all defaults; 8u << 20 is 8 MiB.
  auto defaults = ParsePersisterOptions(boost::json::value());
  ASSERT_TRUE(defaults.has_value());
  EXPECT_EQ(defaults->PersisterNapTimeMSec, 0);
  EXPECT_EQ(defaults->PersisterNapUnderNumFiles, 1000);
  EXPECT_EQ(defaults->MemoryPressurePauseThreshold, UINT64_MAX);
  EXPECT_EQ(defaults->UnsafeBatchPauseBytes, 8u << 20);

  // Named fields overwrite the defaults, including an explicit 0. Fields not named keep theirs, as
  // PersisterNapUnderNumFiles keeps 1000.
  auto parsed = ParsePersisterOptions(
      boost::json::parse(R"({"PersisterNapTimeMSec": 20, "MemoryPressurePauseThreshold": 4, "UnsafeBatchPauseBytes": 0})"));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->PersisterNapTimeMSec, 20);
  EXPECT_EQ(parsed->PersisterNapUnderNumFiles, 1000);
  EXPECT_EQ(parsed->MemoryPressurePauseThreshold, 4u);
  EXPECT_EQ(parsed->UnsafeBatchPauseBytes, 0u);

  // A string where an integer is expected is refused, and the message names the struct field and
  // the target type.
  auto bad = ParsePersisterOptions(boost::json::parse(R"({"PersisterNapUnderNumFiles": "many"})"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().message(),
            "cannot unmarshal string into PersisterOptions.PersisterNapUnderNumFiles of type int64");
}

}  // namespace
}  // namespace nimbo::tessel
