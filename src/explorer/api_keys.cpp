/*
 * Builds the key list from an optional private keys file and two environment variables, keeping
 * only each key's SHA-256 digest and its right. Load reads the file through readPrivateFile,
 * splits it into lines and blank-separated fields, and passes each key to add. add rejects
 * malformed and repeated keys. Keys from the environment are added after those from the file,
 * through the same checks. Grant hashes the presented token once and compares the result with
 * every stored digest.
 */
#include "explorer/api_keys.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nimbo::explorer {
namespace {

// Comparing digests rather than keys makes the comparison's time depend on
// neither the length of the configured key nor where the first differing
// byte lies.
std::array<unsigned char, 32> digestOf(std::string_view key) {
  std::array<unsigned char, 32> out{};
  unsigned int size = 0;
  // A failed digest stops the program through NIMBO_CHECK instead of returning an error, so
  // callers always get the full 32 bytes.
  NIMBO_CHECK(EVP_Digest(key.data(), key.size(), out.data(), &size, EVP_sha256(), nullptr) == 1 &&
              size == out.size());
  return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A key travels as a bearer token in a header: visible ASCII only.
bool isWellFormedKey(std::string_view key) {
  if (key.empty()) return false;
  for (const char c : key) {
    // Rejects control bytes, space, DEL and every byte above 0x7F; where char is signed, those
    // high bytes are negative and fail the first test.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

// The blank-separated fields of a line.
std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && isBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    // Runs of blanks produce no empty field, so "admin   k\r" gives "admin" and "k"; the \r of
    // CRLF files counts as a blank.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

Result<std::string> readPrivateFile(const std::string& path) {
  // Reads errno when it is called, so it must run straight after the failing call.
  const auto failure = [&path] { return Fail(fmt::format("cannot read keys file {}: {}", path, std::strerror(errno))); };
  // O_CLOEXEC keeps the descriptor out of child processes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure();
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  // The open file is the one checked and read, whatever happens to the
  // name meanwhile.
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failure();
  // Directories, devices and pipes are refused.
  if (!S_ISREG(info.st_mode)) return Fail(fmt::format("keys file {} is not a regular file", path));
  // 066 covers the group and other read and write bits: 0640 fails, while 0600 and 0400 pass.
  if ((info.st_mode & 066) != 0) {
    return Fail(fmt::format("keys file {} may be read or written by group or others (mode {:04o}); "
                            "make it private with: chmod 600 {}",
                            path, info.st_mode & 07777, path));
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried rather than failing the load.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure();
    if (n == 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

}  // namespace

Status ApiKeys::add(std::string_view key, Right right, std::string_view where) {
  if (!isWellFormedKey(key)) {
    return Fail(fmt::format("{}: a key must be printable ASCII without blanks", where));
  }
  // Duplicates are found by digest, so the same key in both the file and the environment is
  // refused too.
  const Digest digest = digestOf(key);
  for (const Key& known : keys_) {
    if (known.digest == digest) return Fail(fmt::format("{}: this key is already configured", where));
  }
  keys_.push_back({digest, right});
  return {};
}

Result<ApiKeys> ApiKeys::Load(const std::string& keysFile, const EnvLookup& env) {
  ApiKeys keys;
  if (!keysFile.empty()) {
    NIMBO_ASSIGN_OR_RETURN(const std::string text, readPrivateFile(keysFile));
    size_t lineNumber = 0;
    // Splits on '\n' only, so a last line without a newline is still read. lineNumber counts
    // skipped lines as well, so messages match the line numbers an editor shows.
    for (size_t start = 0; start < text.size();) {
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const auto fields = fieldsOf(std::string_view(text).substr(start, end - start));
      start = end + 1;
      ++lineNumber;
      // A line is a comment when its first field starts with '#', even after leading blanks.
      if (fields.empty() || fields[0].starts_with('#')) continue;
      const std::string where = fmt::format("keys file {} line {}", keysFile, lineNumber);
      // Extra words, a missing key or an unknown role fail the whole load, not just that line.
      if (fields.size() != 2 || (fields[0] != "admin" && fields[0] != "search")) {
        return Fail(where + ": expected \"admin KEY\" or \"search KEY\"");
      }
      // "search" lines carry Right::kRead.
      NIMBO_RETURN_IF_ERROR(keys.add(fields[1], fields[0] == "admin" ? Right::kAdmin : Right::kRead, where));
    }
    // Checked only when a file is named: a file holding only comments is an error. With no file
    // and no variables, the result is empty, which turns access control off.
    if (keys.empty()) return Fail(fmt::format("keys file {} holds no key", keysFile));
  }
  for (const auto& [name, right] : {std::pair{"NIMBO_ADMIN_KEY", Right::kAdmin}, {"NIMBO_SEARCH_KEY", Right::kRead}}) {
    // A null env counts as every variable being unset.
    const char* value = env ? env(name) : nullptr;
    if (value != nullptr && *value != '\0') NIMBO_RETURN_IF_ERROR(keys.add(value, right, name));
  }
  return keys;
}

Right ApiKeys::Grant(std::string_view presented) const {
  const Digest digest = digestOf(presented);
  Right granted = Right::kPublic;
  // Configured keys are distinct, so at most one matches; every one is
  // compared all the same.
  for (const Key& key : keys_) {
    // There is no early exit on a match, so every key is compared even when the first one matches.
    if (CRYPTO_memcmp(digest.data(), key.digest.data(), digest.size()) == 0) granted = key.right;
  }
  return granted;
}

}  // namespace nimbo::explorer
