/*
 * Starts the explorer as a child process and tracks it. The constructor picks a loopback port,
 * then forks and execs the binary with standard error sent to a file in the object's own temporary
 * directory. It then polls the port until the server accepts a connection, the child exits, or 20
 * seconds pass. Running, Wait and Kill share exitStatus_, which stays -2 until the child is reaped
 * and then holds its exit code, or -1 after death by signal. Later calls therefore return the
 * stored code without waiting again.
 */
#include "explorer_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace nimbo::e2e {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "nimbo-e2e-XXXXXX").string();
  path_ = ::mkdtemp(pattern.data());
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Binding to port 0 lets the system pick an unused port, which getsockname reads back. The socket
// is closed before returning, so the port is free but not held.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

std::string ExplorerBinary() { return NIMBO_EXPLORER_PATH; }

namespace {

// True when a TCP connection to the loopback port succeeds, meaning something listens there.
bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

ExplorerProcess::ExplorerProcess(std::vector<std::string> flags, bool addAddr, std::vector<std::string> env) {
  stderrPath_ = logDir_.path() + "/stderr.log";
  std::vector<std::string> args{ExplorerBinary()};
  if (addAddr) {
    port_ = FreePort();
    args.push_back("-addr");
    args.push_back("127.0.0.1:" + std::to_string(port_));
  }
  args.insert(args.end(), flags.begin(), flags.end());
  // Built before the fork: the child only execs.
  std::vector<char*> envp;
  // The child gets the whole inherited environment, with the env entries appended after it.
  for (char** var = environ; *var != nullptr; ++var) envp.push_back(*var);
  for (auto& var : env) envp.push_back(var.data());
  envp.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    const int err = ::open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, STDERR_FILENO);
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails; _Exit leaves without running destructors or exit handlers.
    std::_Exit(127);
  }
  // Without an added -addr the port is unknown, so there is nothing to wait for.
  if (!addAddr) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The loop ends early if the child exits, such as on a bad flag.
  while (std::chrono::steady_clock::now() < deadline && Running()) {
    if (accepts(port_)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ExplorerProcess::~ExplorerProcess() { Kill(SIGKILL); }

bool ExplorerProcess::Running() {
  // Any value other than -2 means the child was already reaped; waiting on it again is not
  // possible.
  if (exitStatus_ != -2) return false;
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  if (r == 0) return true;
  // A child ended by a signal is stored as -1.
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return false;
}

int ExplorerProcess::Wait() {
  if (exitStatus_ != -2) return exitStatus_;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return exitStatus_;
}

int ExplorerProcess::Kill(int signal) {
  if (Running()) ::kill(pid_, signal);
  return Wait();
}

std::string ExplorerProcess::Stderr() const {
  std::ifstream in(stderrPath_);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace nimbo::e2e
