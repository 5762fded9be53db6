#pragma once
// An orderly stop on SIGINT or SIGTERM: the explorer stops taking requests,
// lets the running ones finish, and closes its indexes, so that what the
// batch log holds is persisted and the next start has nothing to replay.

#include <functional>

namespace nimbo::explorer {

// Blocks SIGINT and SIGTERM in the calling thread, and so in every thread
// it starts afterwards: only the watcher takes them. Call first in main,
// before any thread exists.
void BlockStopSignals();

// Starts a thread that lives as long as the process and waits for the
// blocked signals. The first calls `onStop` (on that thread); a second one
// ends the process at once with status 1, for a stop that hangs.
// REQUIRES: BlockStopSignals ran first.
void WatchStopSignals(std::function<void()> onStop);

}  // namespace nimbo::explorer
