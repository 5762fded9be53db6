#include "loader/line_chunker.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace nimbo::loader {
namespace {

// How long a read waits before it looks at the stop flag again.
constexpr int kPollMillis = 100;

}  // namespace

Result<LineChunker::Filled> LineChunker::fill() {
  if (stopped_()) return Filled::kEnd;
  pollfd waiting{fd_, POLLIN, 0};
  const int ready = ::poll(&waiting, 1, kPollMillis);
  if (ready < 0 && errno != EINTR) return Fail(std::string("reading input: ") + std::strerror(errno));
  if (ready <= 0) return Filled::kIdle;
  const size_t had = pending_.size();
  pending_.resize(had + readBytes_);
  const ssize_t got = ::read(fd_, pending_.data() + had, readBytes_);
  pending_.resize(had + static_cast<size_t>(std::max<ssize_t>(got, 0)));
  if (got > 0) return Filled::kData;
  if (got == 0) return Filled::kEnd;
  if (errno != EINTR && errno != EAGAIN) return Fail(std::string("reading input: ") + std::strerror(errno));
  return Filled::kIdle;
}

Result<bool> LineChunker::Next(Chunk& chunk) {
  while (!ended_ && pending_.size() < maxBytes_) {
    NIMBO_ASSIGN_OR_RETURN(const Filled filled, fill());
    if (filled == Filled::kEnd) ended_ = true;
    // Input that comes slowly goes out in whole lines as it pauses, not
    // once a full body has gathered.
    if (filled == Filled::kIdle && pending_.find('\n') != std::string::npos) break;
  }
  if (stopped_() || pending_.empty()) return false;

  size_t cut = pending_.size();
  if (!ended_ || cut > maxBytes_) {
    // The last line that ends within the bound (input that may go on can
    // end mid-line); else the whole first line, however long.
    const size_t newline = pending_.rfind('\n', std::min(cut, maxBytes_) - 1);
    if (newline != std::string::npos) {
      cut = newline + 1;
    } else {
      size_t end;
      while ((end = pending_.find('\n')) == std::string::npos && !ended_) {
        NIMBO_ASSIGN_OR_RETURN(const Filled filled, fill());
        if (filled == Filled::kEnd) ended_ = true;
      }
      if (stopped_()) return false;
      cut = end == std::string::npos ? pending_.size() : end + 1;
    }
  }
  chunk.body.assign(pending_, 0, cut);
  pending_.erase(0, cut);
  chunk.firstLine = nextLine_;
  nextLine_ += static_cast<uint64_t>(std::count(chunk.body.begin(), chunk.body.end(), '\n'));
  return true;
}

}  // namespace nimbo::loader
