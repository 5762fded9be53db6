// Loads the packages corpus into a running explorer with the command-line
// loader: a fresh index of the benchmark mapping, every document sent
// through the bulk route, and reports documents per second from the
// loader's start to its last durable answer, with the explorer's peak
// memory.
//
//   tessel_load_bench CORPUS.jsonl --port P --loader PATH [--pid PID] [--workers N] [--limit N] [--index NAME]
//
// Prints rows of a Markdown table.

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench_index.h"
#include "http_client.h"

namespace nimbo::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::filesystem::path corpus;
  std::string loader;
  int port = 0;
  int pid = 0;
  int workers = 2;
  uint64_t limit = 0;
  std::string index = "packages";
};

// Numbers go through atoi, so a value that is not a number becomes 0. That makes the port or
// worker count fail the check below, and a pid of 0 simply turns off the memory row.
Result<Options> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--port" && hasValue) {
      options.port = std::atoi(argv[++i]);
    } else if (arg == "--pid" && hasValue) {
      options.pid = std::atoi(argv[++i]);
    } else if (arg == "--loader" && hasValue) {
      options.loader = argv[++i];
    } else if (arg == "--workers" && hasValue) {
      options.workers = std::atoi(argv[++i]);
    } else if (arg == "--limit" && hasValue) {
      options.limit = std::strtoull(argv[++i], nullptr, 10);
    } else if (arg == "--index" && hasValue) {
      options.index = argv[++i];
    } else if (!arg.starts_with("-") && options.corpus.empty()) {
      options.corpus = arg;
    } else {
      return Fail("unknown argument " + arg);
    }
  }
  // The loader path is required because runLoader executes it directly.
  if (options.corpus.empty() || options.port <= 0 || options.loader.empty() || options.workers <= 0) {
    return Fail(
        "usage: tessel_load_bench CORPUS.jsonl --port P --loader PATH [--pid PID] [--workers N] [--limit N] "
        "[--index NAME]");
  }
  return options;
}

// The corpus, or its first `limit` documents in a file of their own.
Result<std::filesystem::path> corpusToLoad(const Options& options, const std::filesystem::path& scratch) {
  // With no limit, the loader reads the original corpus file and nothing is copied.
  if (options.limit == 0) return options.corpus;
  NIMBO_ASSIGN_OR_RETURN(auto corpus, CorpusReader::Open(options.corpus));
  const auto path = scratch / "corpus.jsonl";
  std::ofstream out(path);
  std::string line;
  // Stops at the limit or at the end of the corpus, whichever comes first; a shorter corpus is
  // copied whole.
  for (uint64_t n = 0; n < options.limit && corpus.Next(line); ++n) out << line << '\n';
  // The flush is checked so that a full disk or unwritable scratch directory fails here, before
  // the loader is given a truncated file.
  if (!out.flush()) return Fail("cannot write " + path.string());
  return path;
}

// Runs the loader to its end with its output in `log`; its exit status.
Result<int> runLoader(const std::vector<std::string>& args, const std::filesystem::path& log) {
  // The child's output goes to the log file instead of the terminal, so it can be shown only when
  // the loader fails.
  const pid_t pid = ::fork();
  if (pid < 0) return Fail("cannot start the loader");
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    std::vector<char*> argv;
    // execv does not search PATH, so args[0] must be a usable path to the loader.
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // execv needs the argument array to end with a null pointer.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  // Blocks until the loader exits; the benchmark's time therefore covers the whole loader run.
  if (::waitpid(pid, &status, 0) != pid) return Fail("lost the loader process");
  // A normal exit gives its exit code, and 127 also means the exec failed in the child; a loader
  // killed by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Status run(const Options& options) {
  // Holds the copied corpus, the mapping and the log; the directory is created with an empty path
  // argument.
  NIMBO_ASSIGN_OR_RETURN(auto scratch, ScratchDir::Create({}));
  NIMBO_ASSIGN_OR_RETURN(const auto corpus, corpusToLoad(options, scratch->path()));
  const auto mapping = scratch->path() / "mapping.json";
  // The loader is handed the benchmark mapping as a file, together with -create so it makes the
  // index itself.
  std::ofstream(mapping) << kBenchMapping;
  const auto log = scratch->path() / "loader.log";

  // Timing includes starting the loader process and creating the index.
  const auto start = Clock::now();
  NIMBO_ASSIGN_OR_RETURN(const int status,
                         runLoader({options.loader, "-url", fmt::format("http://127.0.0.1:{}", options.port), "-index",
                                    options.index, "-id", "name", "-create", "-mapping", mapping.string(), "-workers",
                                    std::to_string(options.workers), corpus.string()},
                                   log));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::ifstream logIn(log);
  const std::string output((std::istreambuf_iterator<char>(logIn)), std::istreambuf_iterator<char>());
  // On failure the whole loader log is put into the error, since that is the only record of what
  // the loader saw.
  if (status != 0) return Fail(fmt::format("the loader exited with status {}:\n{}", status, output));

  // The rate uses the count the explorer reports for the index, not the number of lines sent.
  const e2e::HttpReply counted = e2e::Fetch(options.port, "GET", "/api/" + options.index + "/_count");
  boost::system::error_code ec;
  const boost::json::value count = boost::json::parse(counted.body, ec);
  // find_pointer is only tried when the body parsed; either failure leaves docs null and is
  // reported below with the raw body.
  const auto* docs = ec ? nullptr : count.find_pointer("/count", ec);
  if (docs == nullptr || !docs->is_number()) return Fail("no document count: " + counted.body);
  const auto documents = docs->to_number<uint64_t>();

  PrintRow("HTTP bulk (nimbo-load): workers", fmt::format("{}", options.workers));
  PrintRow("HTTP bulk (nimbo-load): documents in the index", fmt::format("{}", documents));
  PrintRow("HTTP bulk (nimbo-load): seconds", fmt::format("{:.2f}", seconds));
  // With 1,000,000 documents in 80 seconds this prints 12500.
  PrintRow("HTTP bulk (nimbo-load): durable docs/s", fmt::format("{:.0f}", documents / seconds));
  if (options.pid > 0) {
    NIMBO_ASSIGN_OR_RETURN(const double rss, PeakRssMb(options.pid));
    PrintRow("HTTP bulk (nimbo-load): explorer peak RSS MB (VmHWM)", fmt::format("{:.0f}", rss));
  }
  // Without --pid, no memory row is printed and the run still succeeds.
  return {};
}

}  // namespace
}  // namespace nimbo::bench

int main(int argc, char** argv) {
  const auto options = nimbo::bench::parseOptions(argc, argv);
  return nimbo::bench::ExitStatus(options ? nimbo::bench::run(*options)
                                          : nimbo::Status(std::unexpected(options.error())));
}
