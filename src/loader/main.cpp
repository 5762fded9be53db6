// nimbo-load: streams a JSON-lines file, or standard input, into an index
// of a running explorer through its bulk route, with a progress line and a
// summary of the lines that failed.

#include <fcntl.h>
#include <fmt/core.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "explorer/flag_set.h"
#include "loader/http_connection.h"
#include "loader/loader.h"
#include "loader/progress.h"
#include "util/file_io.h"

namespace {

using nimbo::explorer::FlagSet;
using nimbo::loader::LoadOptions;

// Set by SIGINT; read by the loader, which stops reading input.
std::atomic<bool> interrupted{false};
// The handler stores into this atomic, which is allowed from a signal handler only when it is
// lock-free.
static_assert(std::atomic<bool>::is_always_lock_free);

// Only sets the flag; the chunker's poll wakes at least every 100 ms to see it.
void onInterrupt(int) { interrupted.store(true); }

constexpr char kUsage[] = "usage: nimbo-load [flags] -index NAME FILE|-\n";

struct Invocation {
  LoadOptions load;
  bool create = false;
  std::string mappingFile;
  std::string input;
};

// The whole text must parse as an int above zero: "4" gives 4, while "4x", "0", "-1", "" or an int
// overflow give nullopt.
std::optional<int> positive(const std::string& text) {
  int value = 0;
  const auto end = text.data() + text.size();
  const auto conv = std::from_chars(text.data(), end, value);
  if (conv.ec != std::errc() || conv.ptr != end || value <= 0) return std::nullopt;
  return value;
}

// Exit status 2 and the message for a command line that cannot run.
int usageError(const std::string& message, const FlagSet& flags) {
  // Prints the message, then the usage line and the flag help, all to stderr.
  std::fprintf(stderr, "%s\n%s%s", message.c_str(), kUsage, flags.Usage().c_str());
  return 2;
}

// Sends the mapping file's bytes, or an empty body without one, as a PUT to the index path; any
// failure or non-200 status prints a message and returns exit status 1.
int createIndex(const Invocation& invocation) {
  std::string mapping;
  if (!invocation.mappingFile.empty()) {
    auto read = nimbo::ReadFile(invocation.mappingFile);
    if (!read) {
      std::fprintf(stderr, "reading mapping: %s\n", read.error().message.c_str());
      return 1;
    }
    mapping = std::move(*read);
  }
  nimbo::loader::HttpConnection connection(invocation.load.server);
  auto answer = connection.Request("PUT", nimbo::loader::IndexPath(invocation.load.index), mapping);
  if (!answer || answer->status != 200) {
    // The error text gets a newline here; the status case prints the server's body as it came.
    std::fprintf(stderr, "creating index %s: %s", invocation.load.index.c_str(),
                 answer ? fmt::format("status {}: {}", answer->status, answer->body).c_str()
                        : (answer.error().message() + "\n").c_str());
    return 1;
  }
  return 0;
}

void printSummary(const nimbo::loader::LoadSummary& summary, double seconds) {
  for (const auto& failed : summary.failedLines) std::printf("line %llu: %s\n",
                                                             static_cast<unsigned long long>(failed.line),
                                                             failed.error.c_str());
  // The server lists a bounded number of failed lines per request, so the rest are reported only
  // as a count.
  if (summary.failed > summary.failedLines.size()) {
    std::printf("(%llu more failed lines not listed)\n",
                static_cast<unsigned long long>(summary.failed - summary.failedLines.size()));
  }
  // Zero elapsed time gives a rate of 0 instead of a division by zero; 10000 documents in 2.5 s
  // print 4000 docs/s.
  const double rate = seconds > 0 ? static_cast<double>(summary.indexed + summary.failed) / seconds : 0;
  std::printf("%s", fmt::format("indexed {} documents, {} failed, {:.1f} MB in {:.2f} s ({:.0f} docs/s)\n",
                                summary.indexed, summary.failed, static_cast<double>(summary.bytes) / 1e6,
                                seconds, rate)
                        .c_str());
  if (!summary.requestError.empty()) std::printf("stopped: %s\n", summary.requestError.c_str());
  if (summary.interrupted) std::printf("interrupted: the counts are those of the acknowledged requests\n");
  std::fflush(stdout);
}

}  // namespace

// Parses and checks flags, opens the input, measures it when it is a regular file, optionally
// creates the index, then installs the SIGINT handler and runs the load under a progress printer.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  FlagSet flags(args.empty() ? "nimbo-load" : args[0]);
  flags.Define("url", "http://localhost:8095", "address of the explorer");
  flags.Define("index", "", "index to load into");
  flags.Define("id", "", "member holding each document's ID; without it each line carries \"_id\"");
  flags.DefineBool("create", "create the index first");
  flags.Define("mapping", "", "file with the index mapping for -create");
  flags.Define("workers", "2", "requests in flight at once, each on its own connection");
  flags.Define("requestBytes", "2097152", "largest request body, in bytes (a longer line goes alone)");
  // Skips the program name.
  const auto parsed = flags.Parse({args.begin() + (args.empty() ? 0 : 1), args.end()});
  if (parsed.outcome == FlagSet::Outcome::kHelp) {
    std::fprintf(stderr, "%s%s", kUsage, flags.Usage().c_str());
    return 0;
  }
  if (parsed.outcome == FlagSet::Outcome::kError) return usageError(parsed.error, flags);

  Invocation invocation;
  auto server = nimbo::loader::ParseServerURL(flags.Get("url"));
  if (!server) return usageError(server.error().message(), flags);
  invocation.load.server = std::move(*server);
  // A server with keys needs the admin key to create and bulk-load; like
  // the server, the loader takes it from the environment only.
  if (const char* key = std::getenv("NIMBO_ADMIN_KEY"); key != nullptr) invocation.load.server.bearerKey = key;
  invocation.load.index = flags.Get("index");
  invocation.load.idField = flags.Get("id");
  invocation.create = flags.GetBool("create");
  invocation.mappingFile = flags.Get("mapping");
  // Both are parsed before either is checked, so the first bad one named is always -workers.
  const auto workers = positive(flags.Get("workers"));
  const auto requestBytes = positive(flags.Get("requestBytes"));
  if (!workers) return usageError("-workers must be a positive number", flags);
  if (!requestBytes) return usageError("-requestBytes must be a positive number", flags);
  invocation.load.workers = *workers;
  invocation.load.requestBytes = static_cast<size_t>(*requestBytes);
  if (invocation.load.index.empty()) return usageError("-index is required", flags);
  if (!invocation.mappingFile.empty() && !invocation.create) return usageError("-mapping needs -create", flags);
  // Exactly one positional argument, a path or "-".
  if (flags.Args().size() != 1) return usageError("one input file is required (- for standard input)", flags);
  invocation.input = flags.Args()[0];

  // "-" reads standard input.
  int fd = STDIN_FILENO;
  if (invocation.input != "-") {
    fd = ::open(invocation.input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      std::fprintf(stderr, "opening %s: %s\n", invocation.input.c_str(), std::strerror(errno));
      return 1;
    }
  }
  // Standard input redirected from a file has a size too.
  std::optional<uint64_t> totalBytes;
  // For a regular file the total is what remains after the current offset: a 1000-byte file
  // already read to offset 200 gives 800. A failed lseek counts as offset 0; pipes and terminals
  // get no total.
  if (struct stat st; ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    totalBytes = static_cast<uint64_t>(st.st_size) - static_cast<uint64_t>(std::max<off_t>(::lseek(fd, 0, SEEK_CUR), 0));
  }

  // The index is created before the SIGINT handler goes in, so an interrupt during creation takes
  // the default action.
  if (invocation.create) {
    if (const int status = createIndex(invocation); status != 0) return status;
  }

  // sa_flags stays zero (no SA_RESTART), so an interrupted poll or read returns EINTR, which the
  // chunker treats as no data and then checks the stop flag.
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);

  nimbo::loader::Loader loader(invocation.load);
  const auto start = std::chrono::steady_clock::now();
  nimbo::loader::LoadSummary summary;
  {
    // The printer's scope ends before printSummary runs, so its destructor finishes first.
    nimbo::loader::ProgressPrinter progress(stderr, ::isatty(STDERR_FILENO) != 0, totalBytes,
                                            [&loader] { return loader.Sample(); });
    summary = loader.Run(fd, interrupted);
  }
  printSummary(summary, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  // Checked before Succeeded, which is also false when interrupted, so an interrupted run exits
  // with 130 rather than 1.
  if (summary.interrupted) return 130;
  return summary.Succeeded() ? 0 : 1;
}
