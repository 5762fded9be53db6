#pragma once
// Streams JSON lines to a running server's bulk route: the input is cut
// into bounded requests that several workers send over their own
// keep-alive connections, and the answers are added up into one summary
// with the failed lines numbered as in the input.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "loader/http_connection.h"
#include "loader/progress.h"

namespace nimbo::loader {

struct LoadOptions {
  ServerAddress server;
  std::string index;
  std::string idField;      // empty: each line carries "_id"
  int workers = 2;          // requests in flight at once
  size_t requestBytes = 2u << 20;
};

struct FailedLine {
  uint64_t line = 0;
  std::string error;
};

struct LoadSummary {
  uint64_t indexed = 0;
  uint64_t failed = 0;
  uint64_t bytes = 0;  // of the acknowledged requests
  // The failed lines the server listed, in input order; it lists a bounded
  // number per request, so there may be fewer than `failed`.
  std::vector<FailedLine> failedLines;
  // A request that got no answer of counts (no connection, or a status
  // other than 200); loading stops at the first.
  std::string requestError;
  bool interrupted = false;

  bool Succeeded() const { return failed == 0 && requestError.empty() && !interrupted; }
};

// One load. Safe to sample from another thread while Run works.
class Loader {
 public:
  explicit Loader(LoadOptions options) : options_(std::move(options)) {}

  // Sends everything `inputFd` holds (the caller keeps it open) and waits
  // for every answer. `interrupted` (borrowed) stops reading once it turns
  // true; requests already sent are still answered and counted.
  LoadSummary Run(int inputFd, const std::atomic<bool>& interrupted);

  Progress Sample() const;

 private:
  void noteAnswer(uint64_t firstLine, uint64_t bytes, const HttpAnswer& answer);
  void noteRequestError(std::string error);

  LoadOptions options_;
  mutable std::mutex mu_;
  LoadSummary summary_;  // guarded by mu_
  std::atomic<bool> halted_{false};
};

// "/api/<index>" with the name percent-escaped.
std::string IndexPath(std::string_view index);
// The bulk route's target for these options.
std::string BulkTarget(const LoadOptions& options);

}  // namespace nimbo::loader
