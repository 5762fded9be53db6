#pragma once
// How the persister paces itself. A plain value.

#include <boost/json/value.hpp>

#include <cstdint>
#include <limits>

#include "util/error.h"

namespace nimbo::tessel {

struct PersisterOptions {
  // Pause before persisting while the index directory holds fewer than
  // PersisterNapUnderNumFiles files, so that batches arriving meanwhile
  // share one persist; 0 disables the pause.
  int64_t PersisterNapTimeMSec = 0;
  // Below this many files the persister may nap; at or above it, it waits
  // for the merger to catch up.
  int64_t PersisterNapUnderNumFiles = 1000;
  // In-memory segments are merged before persisting only while fewer event
  // callbacks than this are running.
  uint64_t MemoryPressurePauseThreshold = std::numeric_limits<uint64_t>::max();
  // An unsafe batch that leaves more than this many bytes of in-memory
  // segments waiting for the persister returns only once the persister has
  // brought them back to at most this, so that a loader running ahead of
  // the disk holds bounded memory; 0 lets unsafe batches return at once.
  // The persister writes what waits as one file, so the bound is also the
  // most a single persist writes while it holds batches back.
  uint64_t UnsafeBatchPauseBytes = 8u << 20;
};

// The defaults with the fields that `value` names (an object, or null for
// the defaults) put over them. Errors name the field, e.g. "cannot
// unmarshal string into PersisterOptions.PersisterNapTimeMSec of type
// int64".
Result<PersisterOptions> ParsePersisterOptions(const boost::json::value& value);

}  // namespace nimbo::tessel
