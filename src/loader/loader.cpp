/*
 * Runs a load as one reader feeding a bounded queue of request bodies to worker threads, each with
 * its own HTTP connection, and folds every answer into one shared summary. Run starts the workers,
 * then takes bodies from a LineChunker and pushes them until the input ends, a request error halts
 * the load, or the interrupt flag is set. Closing the queue lets the workers drain it and exit,
 * and leaving the scope joins them. Workers report through noteAnswer and noteRequestError, which
 * update summary_ under mu_, the same lock Sample takes; halted_ is atomic so the chunker's stop
 * test and the workers read it without the lock.
 */
#include "loader/loader.h"

#include <fmt/core.h>

#include <algorithm>
#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <condition_variable>
#include <deque>
#include <optional>
#include <thread>

#include "loader/line_chunker.h"

namespace nimbo::loader {
namespace {

// Percent-escapes everything but the characters that are the same in a
// path segment and a query value.
std::string escape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      // Each byte outside the kept set becomes one escape, so "my index" becomes "my%20index" and
      // "/" becomes "%2F".
      out += fmt::format("%{:02X}", u);
    }
  }
  return out;
}

// Request bodies between the reader and the workers; at most `capacity`
// wait, so that reading stays only a little ahead of sending.
class ChunkQueue {
 public:
  explicit ChunkQueue(size_t capacity) : capacity_(capacity) {}

  // False when the queue was closed.
  bool Push(Chunk chunk) {
    std::unique_lock lock(mu_);
    // Blocks the reader while `capacity` bodies already wait.
    notFull_.wait(lock, [&] { return closed_ || chunks_.size() < capacity_; });
    if (closed_) return false;
    chunks_.push_back(std::move(chunk));
    notEmpty_.notify_one();
    return true;
  }
  // nullopt once closed and drained.
  std::optional<Chunk> Pop() {
    std::unique_lock lock(mu_);
    notEmpty_.wait(lock, [&] { return closed_ || !chunks_.empty(); });
    // Once closed, an empty queue means drained; bodies still waiting are handed out first.
    if (chunks_.empty()) return std::nullopt;
    Chunk chunk = std::move(chunks_.front());
    chunks_.pop_front();
    notFull_.notify_one();
    return chunk;
  }
  // Waiting chunks are still handed out; nothing more goes in.
  void Close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    notEmpty_.notify_all();
    notFull_.notify_all();
  }

 private:
  std::mutex mu_;
  std::condition_variable notEmpty_, notFull_;
  std::deque<Chunk> chunks_;
  size_t capacity_;
  bool closed_ = false;
};

}  // namespace

std::string IndexPath(std::string_view index) { return "/api/" + escape(index); }

std::string BulkTarget(const LoadOptions& options) {
  std::string target = IndexPath(options.index) + "/_bulk";
  if (!options.idField.empty()) target += "?id=" + escape(options.idField);
  return target;
}

Progress Loader::Sample() const {
  std::lock_guard lock(mu_);
  // Documents indexed plus failed, with bytes counted only for acknowledged requests.
  return {summary_.indexed + summary_.failed, summary_.bytes};
}

void Loader::noteRequestError(std::string error) {
  std::lock_guard lock(mu_);
  // Keeps only the first error, but every call sets halted_, which stops the reader and makes
  // workers skip queued bodies.
  if (summary_.requestError.empty()) summary_.requestError = std::move(error);
  halted_ = true;
}

void Loader::noteAnswer(uint64_t firstLine, uint64_t bytes, const HttpAnswer& answer) {
  const std::string where = fmt::format("request from line {}", firstLine);
  if (answer.status != 200) {
    std::string body = answer.body;
    while (!body.empty() && body.back() == '\n') body.pop_back();
    return noteRequestError(fmt::format("{}: status {}: {}", where, answer.status, body));
  }
  boost::system::error_code ec;
  const boost::json::value parsed = boost::json::parse(answer.body, ec);
  const auto* counts = ec ? nullptr : parsed.if_object();
  const auto* indexed = counts ? counts->if_contains("indexed") : nullptr;
  const auto* failed = counts ? counts->if_contains("failed") : nullptr;
  const auto* errors = counts ? counts->if_contains("errors") : nullptr;
  const auto isCount = [](const boost::json::value* v) { return v != nullptr && (v->is_uint64() || v->is_int64()); };
  // The answer must be an object with integer counts and an errors array; anything else is a
  // request error that halts the load.
  if (!isCount(indexed) || !isCount(failed) || errors == nullptr || !errors->is_array()) {
    return noteRequestError(fmt::format("{}: unexpected answer: {}", where, answer.body));
  }
  std::vector<FailedLine> lines;
  for (const auto& error : errors->get_array()) {
    const auto* entry = error.if_object();
    const auto* line = entry ? entry->if_contains("line") : nullptr;
    const auto* text = entry ? entry->if_contains("error") : nullptr;
    // Malformed error entries are skipped rather than failing the request.
    if (!line || !text || !line->is_number() || !text->is_string()) continue;
    lines.push_back({firstLine + line->to_number<uint64_t>() - 1, std::string(text->get_string())});
  }
  std::lock_guard lock(mu_);
  summary_.indexed += indexed->to_number<uint64_t>();
  summary_.failed += failed->to_number<uint64_t>();
  summary_.bytes += bytes;
  summary_.failedLines.insert(summary_.failedLines.end(), std::make_move_iterator(lines.begin()),
                              std::make_move_iterator(lines.end()));
}

LoadSummary Loader::Run(int inputFd, const std::atomic<bool>& interrupted) {
  const std::string target = BulkTarget(options_);
  // Capacity equals the worker count, so reading runs at most one body per worker ahead.
  ChunkQueue queue(static_cast<size_t>(options_.workers));
  {
    std::vector<std::jthread> workers;
    for (int i = 0; i < options_.workers; ++i) {
      // Workers capture by reference; they are joined before Run's locals go out of scope.
      workers.emplace_back([&] {
        HttpConnection connection(options_.server);
        while (auto chunk = queue.Pop()) {
          // Once stopped, what waits is dropped: only requests already sent
          // are seen through.
          if (halted_ || interrupted) continue;
          auto answer = connection.Request("POST", target, chunk->body);
          if (!answer) {
            noteRequestError(fmt::format("request from line {}: {}", chunk->firstLine, answer.error().message()));
            continue;
          }
          noteAnswer(chunk->firstLine, chunk->body.size(), *answer);
        }
      });
    }
    // The chunker stops reading once a request failed or an interrupt arrived.
    LineChunker chunker(inputFd, options_.requestBytes, [&] { return halted_.load() || interrupted.load(); });
    for (;;) {
      Chunk chunk;
      auto more = chunker.Next(chunk);
      // A read failure is noted like a request error, so it halts the workers too.
      if (!more) noteRequestError(more.error().message());
      if (!more || !*more || !queue.Push(std::move(chunk))) break;
    }
    // Closing lets workers drain the queue and exit; the jthread destructors join them at the
    // closing brace.
    queue.Close();
  }  // the workers finish what was queued
  std::lock_guard lock(mu_);
  summary_.interrupted = interrupted.load();
  // Workers finish in any order, so failed lines are sorted by input line; the stable sort keeps
  // the server's order within one line.
  std::stable_sort(summary_.failedLines.begin(), summary_.failedLines.end(),
                   [](const FailedLine& a, const FailedLine& b) { return a.line < b.line; });
  return summary_;
}

}  // namespace nimbo::loader
