#pragma once
// Runs the real explorer binary on a free loopback port with a data
// directory of the test's choosing, and captures its standard error.

#include <string>
#include <vector>

namespace nimbo::e2e {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class ExplorerProcess {
 public:
  // Starts the explorer with `-addr 127.0.0.1:<free port>` plus `flags`
  // and waits until it accepts connections or exits. `env` ("NAME=VALUE")
  // is added to the inherited environment.
  explicit ExplorerProcess(std::vector<std::string> flags, bool addAddr = true, std::vector<std::string> env = {});
  ~ExplorerProcess();

  int port() const { return port_; }
  bool Running();
  // Waits for the process to end; returns its exit status (-1 if killed).
  int Wait();
  // Sends `signal` and, unless the process was already reaped, waits for it
  // to end; returns what Wait() returns.
  int Kill(int signal);
  int pid() const { return pid_; }
  // Everything the process wrote to standard error so far.
  std::string Stderr() const;

 private:
  int pid_ = -1;
  int port_ = 0;
  int exitStatus_ = -2;
  std::string stderrPath_;
  TempDir logDir_;
};

// A port nothing listens on right now.
int FreePort();
// The path of the binary under test.
std::string ExplorerBinary();

}  // namespace nimbo::e2e
