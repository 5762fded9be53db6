// The loader against a real explorer: failed lines numbered as in the
// input across requests, the summary and exit status, standard input, and
// a server that cannot be reached.

#include <fcntl.h>
#include <fmt/core.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <boost/json/parse.hpp>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "explorer_process.h"
#include "http_client.h"

namespace nimbo::e2e {
namespace {

// Result of one nimbo-load run. status is the exit code, or -1 if the process did not exit
// normally; out and err hold its standard output and error, read back from files.
struct LoaderRun {
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened yields an empty string.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each test gets its own explorer on a fresh data directory, plus a scratch directory for the
// input files and the loader's captured output.
class LoaderE2ETest : public ::testing::Test {
 protected:
  void SetUp() override {
    explorer_ = std::make_unique<ExplorerProcess>(std::vector<std::string>{"-dataDir", data_.path()});
    ASSERT_TRUE(explorer_->Running()) << explorer_->Stderr();
  }

  std::string url() const { return fmt::format("http://127.0.0.1:{}", explorer_->port()); }

  // The temporary stream is flushed and closed at the end of the statement, before the path is
  // returned.
  std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = scratch_.path() + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // Starts nimbo-load with `args` and standard input from `stdinFd`.
  pid_t start(const std::vector<std::string>& args, int stdinFd) {
    // In the child, descriptors 0 to 2 are replaced before exec, so the loader reads stdinFd and
    // writes to the out and err files, which each run truncates. _exit(127) reports an exec that
    // failed, without running the parent's cleanup in the child.
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(stdinFd, 0);
      ::dup2(::open(outPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      ::dup2(::open(errPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      // execv needs a null-terminated argv whose first entry is the program path.
      std::vector<char*> argv{const_cast<char*>(NIMBO_LOAD_PATH)};
      for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    return pid;
  }
  LoaderRun finish(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The files are read only after waitpid, when the child has finished writing them; death by a
    // signal maps to -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(outPath()), slurp(errPath())};
  }
  // Runs nimbo-load to its end, standard input read from `stdinPath`.
  LoaderRun load(const std::vector<std::string>& args, const std::string& stdinPath = "/dev/null") {
    // The parent closes its copy of the input right after fork; the child keeps its own duplicate
    // as standard input.
    const int in = ::open(stdinPath.c_str(), O_RDONLY);
    const pid_t pid = start(args, in);
    ::close(in);
    return finish(pid);
  }
  std::string outPath() const { return scratch_.path() + "/out"; }
  std::string errPath() const { return scratch_.path() + "/err"; }

  // Returns 0 when the count request fails, after recording a test failure.
  uint64_t count(const std::string& index) {
    const HttpReply reply = Fetch(explorer_->port(), "GET", "/api/" + index + "/_count");
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.status == 200 ? boost::json::parse(reply.body).at("count").to_number<uint64_t>() : 0;
  }

  TempDir data_, scratch_;
  std::unique_ptr<ExplorerProcess> explorer_;
};

// Requests of at most 60 bytes carry two or three lines each, so the
// server's line numbers must be shifted by where each request began.
TEST_F(LoaderE2ETest, FailedLinesAreNumberedAsInTheFileAndTheStatusIsOne) {
  const std::string file = writeFile("docs.jsonl",
                                     "{\"name\":\"a\",\"n\":1}\n"
                                     "{\"name\":\"b\",\"n\":2}\n"
                                     "\n"
                                     "oops\n"
                                     "{\"name\":\"c\",\"n\":3}\n"
                                     "{\"n\":4}\n"
                                     "{\"name\":\"d\",\"n\":5}\n"
                                     "{\"name\":\"e\",\"n\":6}");
  const std::string mapping = writeFile("mapping.json", R"({"default_mapping":{"dynamic":true}})");
  // With 60-byte requests and three workers, the lines travel in several requests sent
  // concurrently, yet the failures must keep their input line numbers.
  const LoaderRun run = load({"-url", url(), "-index", "things", "-id", "name", "-create", "-mapping", mapping,
                        "-workers", "3", "-requestBytes", "60", file});
  EXPECT_EQ(run.status, 1) << run.err;
  // Failure reports come before the summary; cutting at "indexed" keeps only them, in input order.
  EXPECT_EQ(run.out.substr(0, run.out.find("indexed")),
            "line 4: invalid JSON: invalid character 'o' at offset 0\n"
            "line 6: missing ID member \"name\"\n");
  EXPECT_NE(run.out.find("indexed 5 documents, 2 failed"), std::string::npos) << run.out;
  EXPECT_EQ(count("things"), 5u);
}

TEST_F(LoaderE2ETest, ReadsStandardInputAndSucceedsWithNothingFailed) {
  // The index already exists, so the run below passes no -create.
  ASSERT_EQ(Fetch(explorer_->port(), "PUT", "/api/piped").status, 200);
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += fmt::format("{{\"_id\":\"d{}\",\"n\":{}}}\n", i, i);
  const std::string file = writeFile("piped.jsonl", lines);
  // The trailing slash on the URL and "-" for standard input must both work; load feeds the file
  // in as standard input.
  const LoaderRun run = load({"-url", url() + "/", "-index", "piped", "-"}, file);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("indexed 3000 documents, 0 failed"), std::string::npos) << run.out;
  EXPECT_EQ(count("piped"), 3000u);
}

// A server with keys: the loader sends the admin key of its environment,
// and without it stops at the first refused request.
TEST_F(LoaderE2ETest, SendsTheAdminKeyOfItsEnvironment) {
  constexpr char kKey[] = "load-adm-91c2";
  explorer_ = std::make_unique<ExplorerProcess>(std::vector<std::string>{"-dataDir", data_.path()}, true,
                                                std::vector<std::string>{std::string("NIMBO_ADMIN_KEY=") + kKey});
  ASSERT_TRUE(explorer_->Running()) << explorer_->Stderr();
  const std::string file = writeFile("keyed.jsonl", "{\"_id\":\"a\"}\n{\"_id\":\"b\"}\n");

  // Before the variable is set in this process, the loader runs without the key, and the first
  // request is refused with 401.
  const LoaderRun refused = load({"-url", url(), "-index", "keyed", "-create", file});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("status 401: a key is required"), std::string::npos) << refused.err;

  ::setenv("NIMBO_ADMIN_KEY", kKey, 1);
  // fork copies this process's environment, so the key set just above reaches the loader. It is
  // unset right after so later runs don't inherit it.
  const LoaderRun run = load({"-url", url(), "-index", "keyed", "-create", file});
  ::unsetenv("NIMBO_ADMIN_KEY");
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("indexed 2 documents, 0 failed"), std::string::npos) << run.out;
  // Neither output stream may echo the key.
  EXPECT_EQ(run.out.find(kKey), std::string::npos);
  EXPECT_EQ(run.err.find(kKey), std::string::npos);
  const HttpReply counted = Fetch(explorer_->port(), "GET", "/api/keyed/_count", "",
                                  {{"Authorization", std::string("Bearer ") + kKey}});
  EXPECT_EQ(counted.body, "{\"status\":\"ok\",\"count\":2}\n");
}

// Lines that trickle in through a pipe go out as the input pauses; Ctrl-C
// ends the load with what the server acknowledged.
TEST_F(LoaderE2ETest, InterruptReportsWhatWasAcknowledged) {
  ASSERT_EQ(Fetch(explorer_->port(), "PUT", "/api/live").status, 200);
  int pipeFds[2];
  // A pipe lets the test feed input in pieces while the loader is running.
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t pid = start({"-url", url(), "-index", "live", "-"}, pipeFds[0]);
  ::close(pipeFds[0]);
  // The last line has no newline, so it is incomplete and is not expected to be indexed.
  const std::string lines = "{\"_id\":\"a\"}\n{\"_id\":\"b\"}\n{\"_id\":\"c\"}\n{\"_id\":\"unfinished";
  ASSERT_EQ(::write(pipeFds[1], lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  // Polls for up to ten seconds (200 tries of 50 ms) until the three complete lines are
  // acknowledged.
  for (int i = 0; i < 200 && count("live") < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(count("live"), 3u);
  ::kill(pid, SIGINT);
  // The write end stays open until after the loader exits, so the loader never sees end of input,
  // and only SIGINT can end it.
  const LoaderRun run = finish(pid);
  ::close(pipeFds[1]);
  // 130 is 128 plus SIGINT's number 2, the conventional status for a run ended by that signal.
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_NE(run.out.find("indexed 3 documents, 0 failed"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("interrupted"), std::string::npos) << run.out;
}

TEST_F(LoaderE2ETest, FailuresBeforeAndOutsideTheLinesEndWithStatusOne) {
  const std::string file = writeFile("one.jsonl", "{\"_id\":\"a\"}\n");
  // No such index: the server refuses the request.
  const LoaderRun missing = load({"-url", url(), "-index", "nothing", file});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("stopped: request from line 1: status 404: no such index 'nothing'"), std::string::npos)
      << missing.out;
  // Nobody listens.
  const LoaderRun unreachable = load({"-url", fmt::format("http://127.0.0.1:{}", FreePort()), "-index", "x", file});
  EXPECT_EQ(unreachable.status, 1);
  EXPECT_NE(unreachable.out.find("stopped: request from line 1: connecting to 127.0.0.1"), std::string::npos)
      << unreachable.out;
  // The index exists already.
  ASSERT_EQ(Fetch(explorer_->port(), "PUT", "/api/taken").status, 200);
  const LoaderRun taken = load({"-url", url(), "-index", "taken", "-create", file});
  EXPECT_EQ(taken.status, 1);
  // With -create on an index that already exists, creation fails and nothing is loaded, so the
  // count stays 0.
  EXPECT_NE(taken.err.find("creating index taken: status 500"), std::string::npos) << taken.err;
  EXPECT_EQ(count("taken"), 0u);
  // A command line that cannot run.
  EXPECT_EQ(load({"-url", url(), file}).status, 2);
  EXPECT_EQ(load({"-url", "ftp://x", "-index", "x", file}).status, 2);
}

}  // namespace
}  // namespace nimbo::e2e
