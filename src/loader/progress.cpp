/*
 * Formats a one-line summary of documents, megabytes, rate and, when the input size is known,
 * percent done and time left, and prints it from a background thread. The jthread wakes every 250
 * ms on a terminal or every 5 s otherwise and prints a fresh sample. The destructor stops and
 * joins that thread before its own last print, so out_ never has two writers at once.
 */
#include "loader/progress.h"

#include <fmt/core.h>

#include <condition_variable>
#include <mutex>

#include "util/text_form.h"

namespace nimbo::loader {
namespace {

constexpr std::chrono::milliseconds kTerminalEvery{250};
constexpr std::chrono::seconds kPlainEvery{5};

}  // namespace

std::string FormatProgress(const Progress& progress, std::chrono::duration<double> elapsed,
                           std::optional<uint64_t> totalBytes) {
  const double seconds = elapsed.count();
  // Zero elapsed time gives a rate of 0 rather than a division by zero.
  const double rate = seconds > 0 ? static_cast<double>(progress.documents) / seconds : 0;
  std::string line = fmt::format("{} docs  {:.1f} MB  {:.0f} docs/s", progress.documents,
                                 static_cast<double>(progress.bytes) / 1e6, rate);
  // Requiring bytes > 0 keeps done above zero, which the time-left division needs.
  if (totalBytes && *totalBytes > 0 && progress.bytes > 0) {
    // Clamped at 1, so bytes past the total show 100% and no time left. Time left is elapsed × (1
    // − done) / done: 10 s elapsed at 25% done gives 30 s.
    const double done = std::min(1.0, static_cast<double>(progress.bytes) / static_cast<double>(*totalBytes));
    // Whole seconds: a countdown in fractions only flickers.
    const auto left = std::chrono::ceil<std::chrono::seconds>(std::chrono::duration<double>(seconds * (1 - done) / done));
    line += fmt::format("  {:.0f}%  {} left", done * 100,
                        FormatDuration(std::chrono::duration_cast<std::chrono::nanoseconds>(left).count()));
  }
  return line;
}

ProgressPrinter::ProgressPrinter(std::FILE* out, bool terminal, std::optional<uint64_t> totalBytes,
                                 std::function<Progress()> sample)
    : out_(out),
      terminal_(terminal),
      totalBytes_(totalBytes),
      sample_(std::move(sample)),
      start_(std::chrono::steady_clock::now()),
      thread_([this](std::stop_token stop) {
        std::mutex mu;
        std::condition_variable_any wake;
        std::unique_lock lock(mu);
        const auto every = terminal_ ? std::chrono::duration_cast<std::chrono::milliseconds>(kTerminalEvery)
                                     : std::chrono::duration_cast<std::chrono::milliseconds>(kPlainEvery);
        // Nothing notifies `wake`: the wait ends by time or by the stop.
        for (;;) {
          // Returns on timeout or on a stop request; the always-false predicate sends spurious
          // wakeups back to waiting.
          wake.wait_for(lock, stop, every, [] { return false; });
          if (stop.stop_requested()) return;
          print();
        }
      }) {}

ProgressPrinter::~ProgressPrinter() {
  thread_.request_stop();
  thread_.join();
  // Only a rewritten line lacks a final newline; plain output ends each print with one already.
  if (terminal_) {
    print();
    std::fputc('\n', out_);
    std::fflush(out_);
  }
}

void ProgressPrinter::print() {
  const std::string line = FormatProgress(sample_(), std::chrono::steady_clock::now() - start_, totalBytes_);
  if (terminal_) {
    // Back to the line's start, and clear what a longer line left.
    std::fprintf(out_, "\r%s\x1b[K", line.c_str());
  } else {
    std::fprintf(out_, "%s\n", line.c_str());
  }
  std::fflush(out_);
}

}  // namespace nimbo::loader
