/*
 * Builds persister options by starting from the struct's defaults and letting DecodeJsonFields
 * overwrite only the four fields it maps by name.
 */
#include "index/tessel/persister_options.h"

#include "util/json_fields.h"

namespace nimbo::tessel {

Result<PersisterOptions> ParsePersisterOptions(const boost::json::value& value) {
  PersisterOptions options;
  // A decoding error is returned as is, so no partly decoded options escape.
  NIMBO_RETURN_IF_ERROR(
      DecodeJsonFields(value, "PersisterOptions",
                       {
                           {"PersisterNapTimeMSec", &options.PersisterNapTimeMSec},
                           {"PersisterNapUnderNumFiles", &options.PersisterNapUnderNumFiles},
                           {"MemoryPressurePauseThreshold", &options.MemoryPressurePauseThreshold},
                           {"UnsafeBatchPauseBytes", &options.UnsafeBatchPauseBytes},
                       }));
  return options;
}

}  // namespace nimbo::tessel
