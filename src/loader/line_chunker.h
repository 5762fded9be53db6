#pragma once
// Cuts a stream of JSON lines into request bodies of bounded size, always
// at a line boundary, and remembers where in the input each one starts so
// that the line numbers a server reports can be turned into input lines.
// Not safe for concurrent use.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "util/error.h"

namespace nimbo::loader {

struct Chunk {
  std::string body;
  uint64_t firstLine = 0;  // input line number of the body's line 1
};

class LineChunker {
 public:
  // Reads `fd`, which the caller keeps open; `stopped` ends the input
  // early once it answers true, even while a read waits on a pipe or a
  // terminal. A body holds at most `maxBytes` unless a single line is
  // longer: such a line goes alone. Input is read `readBytes` at a time.
  LineChunker(int fd, size_t maxBytes, std::function<bool()> stopped, size_t readBytes = 256 << 10)
      : fd_(fd), maxBytes_(maxBytes), readBytes_(readBytes), stopped_(std::move(stopped)) {}

  // The next body into `chunk`; false at the end of the input or once
  // stopped (what was read then is not handed out). When the input pauses,
  // the whole lines read so far go out without waiting for the bound. A
  // read failure is an error.
  Result<bool> Next(Chunk& chunk);

 private:
  enum class Filled { kData, kIdle, kEnd };
  // Appends more input to pending_: kIdle when none came for a while, kEnd
  // at the end of the input or once stopped.
  Result<Filled> fill();

  int fd_;
  size_t maxBytes_;
  size_t readBytes_;
  std::function<bool()> stopped_;
  std::string pending_;  // read, not yet handed out
  uint64_t nextLine_ = 1;
  bool ended_ = false;
};

}  // namespace nimbo::loader
