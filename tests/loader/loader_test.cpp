#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "loader/http_connection.h"
#include "loader/line_chunker.h"
#include "loader/progress.h"

namespace nimbo::loader {
namespace {

// The input in a file, read back through a chunker with the given bound,
// `readBytes` at a time.
std::vector<Chunk> chunksOf(const std::string& input, size_t maxBytes, size_t readBytes = 4096) {
  std::FILE* file = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), file);
  std::fflush(file);
  std::rewind(file);
  LineChunker chunker(::fileno(file), maxBytes, [] { return false; }, readBytes);
  std::vector<Chunk> chunks;
  for (Chunk chunk; chunker.Next(chunk).value();) chunks.push_back(chunk);
  std::fclose(file);
  return chunks;
}

// Every bound from one byte to past the whole input, and reads small enough
// that what is held reaches the bound exactly while more input follows:
// bodies end at a line's end (a line longer than the bound goes alone), put
// back together they are the input, and each knows the input line it
// starts at.
TEST(LineChunkerTest, CutsOnlyAtLineEndsWithinTheBound) {
  const std::string input = "{\"a\":1}\n\n{\"bb\":22}\n{\"ccc\":333}\n{\"d\":4}\n{\"last\":true}";
  for (size_t bound = 1; bound <= input.size() + 1; ++bound) {
    for (size_t readBytes : {1, 3, 4096}) {
      SCOPED_TRACE(testing::Message() << "bound " << bound << ", reads of " << readBytes);
      const auto chunks = chunksOf(input, bound, readBytes);
      std::string joined;
      uint64_t line = 1;
      for (size_t i = 0; i < chunks.size(); ++i) {
        const std::string& body = chunks[i].body;
        EXPECT_EQ(chunks[i].firstLine, line);
        if (i + 1 < chunks.size()) {
          EXPECT_EQ(body.back(), '\n');
        }
        const size_t newlines = std::count(body.begin(), body.end(), '\n');
        if (body.size() > bound) {
          EXPECT_LE(newlines, 1u) << "only a single line may pass the bound";
        }
        line += newlines;
        joined += body;
      }
      EXPECT_EQ(joined, input);
    }
  }
  EXPECT_TRUE(chunksOf("", 10).empty());
}

TEST(LineChunkerTest, StopsWhenAsked) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Half a line, and the writer stays open: the input has no end and no
  // line to send, so only the stop can end the wait (whatever the timing).
  ASSERT_EQ(::write(fds[1], "{\"a\":", 5), 5);
  std::atomic<bool> stop{false};
  LineChunker chunker(fds[0], 1024, [&] { return stop.load(); });
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
  });
  Chunk chunk;
  EXPECT_FALSE(chunker.Next(chunk).value());
  stopper.join();
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(ServerURLTest, ParsesHostPortAndBase) {
  struct Case {
    const char* url;
    const char* host;
    const char* port;
    const char* base;
  } cases[] = {
      {"http://localhost:8095", "localhost", "8095", ""},
      {"http://example.org", "example.org", "80", ""},
      {"http://[::1]:9/search/", "::1", "9", "/search"},
  };
  for (const auto& c : cases) {
    auto address = ParseServerURL(c.url);
    ASSERT_TRUE(address) << c.url;
    EXPECT_EQ(address->host, c.host);
    EXPECT_EQ(address->port, c.port);
    EXPECT_EQ(address->base, c.base);
  }
  for (const char* bad : {"https://x", "localhost:8095", "http://:80", "http://x:"}) EXPECT_FALSE(ParseServerURL(bad)) << bad;
}

TEST(ProgressTest, ShowsShareAndTimeLeftOnlyWhenTheSizeIsKnown) {
  const Progress progress{12000, 2'500'000};
  EXPECT_EQ(FormatProgress(progress, std::chrono::seconds(2), 10'000'000),
            "12000 docs  2.5 MB  6000 docs/s  25%  6s left");
  EXPECT_EQ(FormatProgress(progress, std::chrono::seconds(2), std::nullopt), "12000 docs  2.5 MB  6000 docs/s");
  EXPECT_EQ(FormatProgress({}, std::chrono::seconds(0), 100), "0 docs  0.0 MB  0 docs/s");
}

}  // namespace
}  // namespace nimbo::loader
