#pragma once
// A small in-memory engine for exercising the facade: it keeps internal
// values and the IDs of indexed documents, records the configuration it
// was built with, and can be told to fail.

#include <boost/json/object.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "index/engine_index.h"

namespace nimbo::testing {

struct FakeEngineState {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> internal;
  std::set<std::string, std::less<>> documents;
  boost::json::object lastConfig;
  std::string lastStore;
  int closes = 0;
  bool failOpen = false;
  // Readers handed out and not yet closed.
  int openReaders = 0;
  // Readers fail to close (after closing) and to open dictionaries.
  bool failReaderClose = false;
  bool failFieldDict = false;
  // The terms every field dictionary walks, each in one document; with
  // failDictWalk the walk fails after its first term.
  std::vector<std::string> dictTerms;
  bool failDictWalk = false;
};

// The state every fake engine of the process shares, so a reopened index
// sees what an earlier instance stored.
FakeEngineState& FakeState();

// Registers the engine under "fake" once.
void RegisterFakeEngine();

}  // namespace nimbo::testing
