#pragma once
// The loader's progress display: one line rewritten in place on a
// terminal, or a plain line every few seconds when the output is a file or
// a pipe.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace nimbo::loader {

struct Progress {
  uint64_t documents = 0;  // acknowledged by the server, failed ones included
  uint64_t bytes = 0;      // of the acknowledged requests
};

// "12345 docs  6.9 MB  24600 docs/s", then " 37%  1m5s left" when the
// input's size is known and something is done.
std::string FormatProgress(const Progress& progress, std::chrono::duration<double> elapsed,
                           std::optional<uint64_t> totalBytes);

// Prints the progress of `sample` from its own thread until destroyed; the
// destructor ends a rewritten line with a newline. `out` is borrowed.
class ProgressPrinter {
 public:
  ProgressPrinter(std::FILE* out, bool terminal, std::optional<uint64_t> totalBytes,
                  std::function<Progress()> sample);
  ~ProgressPrinter();
  ProgressPrinter(const ProgressPrinter&) = delete;
  ProgressPrinter& operator=(const ProgressPrinter&) = delete;

 private:
  void print();

  std::FILE* out_;
  bool terminal_;
  std::optional<uint64_t> totalBytes_;
  std::function<Progress()> sample_;
  std::chrono::steady_clock::time_point start_;
  std::jthread thread_;  // last: it runs with every member above
};

}  // namespace nimbo::loader
