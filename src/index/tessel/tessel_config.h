#pragma once
// An engine's settings, read from the configuration map it is created with.
// A plain value.

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "index/tessel/persister_options.h"
#include "index/tessel/segment_plugins.h"
#include "segment/segment_plugin.h"
#include "util/error.h"

namespace nimbo::tessel {

struct TesselConfig {
  // Index directory; "" keeps the index in memory only, which also makes
  // every batch unsafe.
  std::string path;
  bool readOnly = false;
  // Batches return once visible instead of once persisted. Set for an empty
  // path whatever the map says.
  bool unsafeBatch = false;
  // Names in the callback registries (events.h); "" when not given.
  std::string eventCallbackName;
  std::string asyncErrorCallbackName;
  // Builds new segments; one of the process-wide plugins, never null.
  segment::SegmentPlugin* plugin = &DefaultSegmentPlugin();
  // How long opening the root file may wait for its lock; none for the
  // store's default.
  std::optional<std::chrono::nanoseconds> karstTimeout;
  // How many of the newest persisted snapshots clean-up keeps; at least 1.
  int64_t numSnapshotsToKeep = 1;
  // The raw option objects, parsed by the tasks that use them (null when
  // absent): PersisterOptions and mergeplan::MergePlanOptions.
  boost::json::value persisterOptions;
  boost::json::value mergePlanOptions;
};

// Reads every key the engine knows from `config`; other keys are ignored.
// Fails, checking in this order, with:
//   "forceSegmentVersion set to %d, must also specify forceSegmentType"
//   "unsupported segment type: %s, supported: %v"
//   "unsupported version %d for segment type: %s, supported: %v"
//   "must specify path"
//   "invalid duration specified for karst_timeout: %v"
//   "numSnapshotsToKeep parse err: expects int or float64 value"
// Keys of the wrong kind that have no message of their own ("read_only",
// the callback names, a non-numeric "forceSegmentVersion") are ignored.
Result<TesselConfig> ParseTesselConfig(const boost::json::object& config);

}  // namespace nimbo::tessel
