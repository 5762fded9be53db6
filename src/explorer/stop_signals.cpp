#include "explorer/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "util/log.h"

namespace nimbo::explorer {
namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void BlockStopSignals() {
  const sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void WatchStopSignals(std::function<void()> onStop) {
  // Detached: it waits in sigwait for the whole life of the process, and
  // nothing could wake it to be joined.
  std::thread([onStop = std::move(onStop)] {
    const sigset_t set = stopSignals();
    int signal = 0;
    if (sigwait(&set, &signal) != 0) return;
    Logf("received signal {}: stopping (a second signal ends the process at once)", signal);
    onStop();
    if (sigwait(&set, &signal) != 0) return;
    Logf("received signal {} again: exiting without closing the indexes", signal);
    ::_exit(1);
  }).detach();
}

}  // namespace nimbo::explorer
